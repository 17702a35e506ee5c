#!/usr/bin/env python3
"""Self-test of check_ui_floors.py: a small tree per case, the problems it must (not) find."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_ui_floors  # noqa: E402

HEADERS = ["rules/ticks.h", "platform/icon_font.h", "shell/router.h", "models/list.h",
           "conversation/page.h", "actions/menu.h", "media/tile.h", "pages/detail.h"]


def problems_of(source, include, body="#include <QString>\n"):
    with tempfile.TemporaryDirectory() as root:
        ui = pathlib.Path(root) / "src" / "ui"
        for header in HEADERS:
            (ui / header).parent.mkdir(parents=True, exist_ok=True)
            (ui / header).write_text("#pragma once\n")
        (ui / source).parent.mkdir(parents=True, exist_ok=True)
        (ui / source).write_text(f'#include "{include}"\n{body}')
        return check_ui_floors.check(pathlib.Path(root))


class FloorsTest(unittest.TestCase):
    def test_includes(self):
        cases = [
            # source, include, reported
            ("rules/a.cpp", "rules/ticks.h", False),
            ("rules/a.cpp", "model/message.h", False),  # the core is below every floor
            ("rules/a.cpp", "platform/icon_font.h", True),
            ("rules/a.h", "conversation/page.h", True),
            ("shell/a.cpp", "platform/icon_font.h", False),
            ("shell/a.cpp", "models/list.h", True),
            ("media/a.cpp", "shell/router.h", False),
            ("media/a.cpp", "conversation/page.h", True),  # siblings stand side by side
            ("actions/a.cpp", "models/list.h", True),
            ("models/a.cpp", "pages/detail.h", True),
            ("pages/a.cpp", "actions/menu.h", False),
            ("pages/a.cpp", "ticks.h", True),  # an include must name its folder
            ("widgets/a.cpp", "rules/ticks.h", True),  # a folder without a floor
        ]
        for source, include, reported in cases:
            with self.subTest(source=source, include=include):
                self.assertEqual(bool(problems_of(source, include)), reported)

    def test_rules_are_plain(self):
        cases = [
            ("rules/a.h", "class A : public QObject {\n    Q_OBJECT\n};\n", True),
            ("rules/a.h", "class A {\n    QML_ELEMENT\n};\n", True),
            ("rules/a.cpp", "#include <QQuickItem>\n", True),
            ("rules/a.h", "namespace n {\nQ_NAMESPACE\nenum E { X };\nQ_ENUM_NS(E)\n}\n", False),
            ("shell/a.h", "class A : public QObject {\n    Q_OBJECT\n};\n", False),
        ]
        for source, body, reported in cases:
            with self.subTest(source=source, body=body):
                self.assertEqual(bool(problems_of(source, "rules/ticks.h", body)), reported)

    def test_the_tree_keeps_its_floors(self):
        repo = pathlib.Path(__file__).resolve().parents[1]
        self.assertEqual(check_ui_floors.check(repo), [])


if __name__ == "__main__":
    unittest.main()
