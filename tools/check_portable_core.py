#!/usr/bin/env python3
"""The headless core must build for Windows from the same sources.

Fails on a POSIX-only header or call in src/core outside a platform branch: a file named
*_posix.cpp or *_windows.cpp, or a preprocessor branch for one system (#ifdef Q_OS_UNIX,
#ifndef Q_OS_WIN, the #else of #ifdef Q_OS_WIN, ...). With --windows-compiler it also compiles
every *_windows.cpp file in syntax-only mode with that compiler (MinGW).
"""
import argparse
import pathlib
import re
import subprocess
import sys

POSIX_HEADERS = re.compile(
    r'#\s*include\s*<(unistd\.h|fcntl\.h|poll\.h|dirent\.h|pwd\.h|grp\.h|dlfcn\.h|pthread\.h|'
    r'sys/[^>]+|netinet/[^>]+|arpa/[^>]+|netdb\.h)>')
POSIX_CALLS = re.compile(
    r'\b(ssize_t|MSG_DONTWAIT|O_NOFOLLOW|O_CLOEXEC|O_DIRECTORY|S_ISREG|S_ISDIR|S_ISLNK|getuid|geteuid|'
    r'mkdtemp|mkstemp|fchmod|fstat|lstat|openat|unlinkat|fsync)\b|(?<![\w>])::(open|close|read|write|recv|send|unlink|'
    r'rmdir|chmod|stat)\s*\(')

UNIX_GUARDS = re.compile(r'Q_OS_UNIX|Q_OS_LINUX|__unix__|__linux__|_POSIX_VERSION')
WINDOWS_GUARDS = re.compile(r'Q_OS_WIN|_WIN32')


def branch_kind(directive):
    """'unix', 'windows' or None for the branch an #if/#ifdef/#ifndef line opens."""
    negated = directive.startswith('ifndef') or '!' in directive
    if UNIX_GUARDS.search(directive):
        return 'windows' if negated else 'unix'
    if WINDOWS_GUARDS.search(directive):
        return 'unix' if negated else 'windows'
    return None


def violations(path):
    found = []
    stack = []  # the platform of each open branch, or None
    for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
        stripped = line.strip()
        directive = re.match(r'#\s*(\w+)(.*)', stripped)
        if directive:
            word, rest = directive.group(1), directive.group(2)
            if word in ('if', 'ifdef', 'ifndef'):
                stack.append(branch_kind(word + rest))
                continue
            if word == 'else' and stack:
                flipped = {'unix': 'windows', 'windows': 'unix'}
                stack[-1] = flipped.get(stack[-1])
                continue
            if word == 'elif' and stack:
                stack[-1] = branch_kind('if' + rest)
                continue
            if word == 'endif' and stack:
                stack.pop()
                continue
        if 'unix' in stack or 'windows' in stack:
            continue
        code = stripped.split('//', 1)[0]
        for pattern in (POSIX_HEADERS, POSIX_CALLS):
            match = pattern.search(code)
            if match:
                found.append(f'{path}:{number}: "{match.group(0)}" outside a platform branch')
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('root', nargs='?', default='src/core')
    parser.add_argument('--windows-compiler')
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    problems = []
    for path in sorted(root.rglob('*')):
        if path.suffix not in ('.cpp', '.h') or re.search(r'_(posix|windows)\.cpp$', path.name):
            continue
        problems += violations(path)
    if args.windows_compiler:
        for path in sorted(root.rglob('*_windows.cpp')):
            result = subprocess.run(
                [args.windows_compiler, '-std=c++20', '-fsyntax-only', '-Wall', '-Wextra', '-Werror',
                 f'-I{root}', str(path)],
                capture_output=True, text=True)
            if result.returncode != 0:
                problems.append(f'{path}: does not compile for Windows:\n{result.stderr}')
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
