#!/usr/bin/env python3
"""Checks that the includes of the screens' library form floors.

src/ui, bottom to top:
  rules/     pure display decisions (no QObject, no QML); they use only src/core and each other
  platform/  desktop and Qt adapters
  shell/     what every screen shares (router, shell services, window title, list positions)
  models/ conversation/ actions/ media/   feature folders, side by side: never each other
  pages/     page controllers: the one place where features are put together

An include may point down or stay in its own folder; one that points up, or into a sibling
feature folder, is reported with its file and line and the check fails. So is an include of a
header of src/ui that does not name its folder.

Usage: check_ui_floors.py [SOURCE_ROOT]   (default: the repository this script lives in)
"""
import pathlib
import re
import sys

FLOORS = {
    "rules": 0,
    "platform": 1,
    "shell": 2,
    "models": 3,
    "conversation": 3,
    "actions": 3,
    "media": 3,
    "pages": 4,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# The rules are plain functions and values: what would make one an object of the screens.
NOT_A_RULE = re.compile(r'\bQ_OBJECT\b|\bQML_[A-Z_]+\b|#\s*include\s*<Qt?Quick|#\s*include\s*<Qt?Qml')


def ui_headers(ui_root):
    return {p.relative_to(ui_root).as_posix() for p in ui_root.glob("*/*.h")}


def problem(source_folder, target, headers):
    if "/" not in target:
        named = [h for h in headers if h.endswith("/" + target)]
        return f'"{target}" does not name its folder ({named[0]})' if named else None
    target_folder = target.split("/", 1)[0]
    if target not in headers or target_folder == source_folder:
        return None
    if source_folder not in FLOORS:
        return None
    if target_folder not in FLOORS:
        return f'"{target}" is in a folder that has no floor'
    if FLOORS[target_folder] > FLOORS[source_folder]:
        return f'{source_folder}/ includes "{target}" from a floor above it'
    if FLOORS[target_folder] == FLOORS[source_folder]:
        return f'{source_folder}/ includes "{target}" from a sibling folder'
    return None


def check(repo_root):
    ui_root = repo_root / "src" / "ui"
    headers = ui_headers(ui_root)
    problems = []
    for path in sorted(ui_root.glob("*/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.parent.name
        if folder not in FLOORS:
            problems.append(f"{path.relative_to(repo_root)}: the folder {folder}/ has no floor")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if folder == "rules" and NOT_A_RULE.search(line):
                problems.append(f"{path.relative_to(repo_root)}:{number}: a rule holds no QObject and no QML")
            match = INCLUDE.match(line)
            found = match and problem(folder, match.group(1), headers)
            if found:
                problems.append(f"{path.relative_to(repo_root)}:{number}: {found}")
    return problems


def main():
    repo_root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[1])
    problems = check(repo_root)
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) break the floors of src/ui")
        return 1
    print("The includes of src/ui keep to their floors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
