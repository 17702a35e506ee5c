#!/usr/bin/env python3
"""Turns Unicode's emoji-test.txt into the C++ table of the emoji picker.

Keeps the fully-qualified emoji of every group but "Component" (lone skin tones and hair
styles), in the file's order, and writes them as UTF-16 literals grouped by their group name.
"""
import sys


def read_groups(path):
    groups = []
    with open(path, encoding="utf-8") as source:
        for line in source:
            if line.startswith("# group:"):
                groups.append((line.split(":", 1)[1].strip(), []))
                continue
            code_points, _, rest = line.partition(";")
            if not rest or "fully-qualified" not in rest.split("#", 1)[0] or not groups:
                continue
            emoji = "".join(chr(int(cp, 16)) for cp in code_points.split())
            groups[-1][1].append(emoji)
    return [(name, emojis) for name, emojis in groups if name != "Component" and emojis]


def utf16_escape(text):
    units = text.encode("utf-16-le")
    escaped = "".join("\\x%04x" % int.from_bytes(units[i:i + 2], "little") for i in range(0, len(units), 2))
    return 'u"' + escaped + '"'


def main(source, target):
    groups = read_groups(source)
    with open(target, "w", encoding="utf-8") as out:
        out.write("// Generated from emoji-test.txt by tools/emoji/gen_emoji_table.py; do not edit.\n")
        out.write('#include "conversation/emoji_table.h"\n\nnamespace vexora {\n\n')
        out.write("const QList<EmojiGroup>& emojiGroups()\n{\n    static const QList<EmojiGroup> groups {\n")
        for name, emojis in groups:
            out.write("        { QStringLiteral(%s), {\n" % utf16_escape(name))
            for emoji in emojis:
                out.write("            QStringLiteral(%s),\n" % utf16_escape(emoji))
            out.write("        } },\n")
        out.write("    };\n    return groups;\n}\n\n} // namespace vexora\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
