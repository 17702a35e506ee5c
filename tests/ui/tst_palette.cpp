#include "rules/palette.h"
#include "shell/theme.h"

#include <QMetaProperty>
#include <QMultiHash>

#include <QTest>

#include <algorithm>

using namespace vexora;

class TestPalette : public QObject {
    Q_OBJECT

private slots:
    // Every text keeps 4.5:1 on every ground it is drawn on in the dark set. The light set keeps
    // the colours its screens have always had; those that fall short are listed here, and no other
    // pair may: the thirteen name colours (the avatars share them), the grey of times, the 54 % and
    // 38 % blacks of second lines and hints, the same whites on the accent, the green of the own
    // name, and the blue-grey a sent bubble flashes for a second when a jump lands on it.
    void textsReadOnTheirGrounds_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::newRow("light") << static_cast<int>(ColorScheme::Light);
        QTest::newRow("dark") << static_cast<int>(ColorScheme::Dark);
    }
    void textsReadOnTheirGrounds()
    {
        QFETCH(int, scheme);
        const bool light = scheme == static_cast<int>(ColorScheme::Light);
        static const QStringList keptInLight { u"sender name"_qs, u"textMuted on"_qs, u"textSecondary on"_qs,
            u"textHint on"_qs, u"onAccentSecondary on"_qs, u"onAccentHint on"_qs, u"success on"_qs,
            u"on sentBubbleHighlighted"_qs };
        QStringList tooFaint;
        for (const TextOnGround& pair : textsOnGrounds(paletteOf(static_cast<ColorScheme>(scheme)))) {
            const bool kept = light
                && std::any_of(keptInLight.cbegin(), keptInLight.cend(),
                    [&pair](const QString& part) { return pair.name.contains(part); });
            if (contrastRatio(pair) < 4.5 && !kept) {
                tooFaint.append(pair.name + u": "_qs + QString::number(contrastRatio(pair), 'f', 2));
            }
        }
        QVERIFY2(tooFaint.isEmpty(), qPrintable(tooFaint.join(u"\n"_qs)));
    }

    // A colour of the light set shows up in the dark set only where it stays for good (the search
    // mark, the viewer's dim): so any light colour left on a screen after a switch is a fault,
    // and the Qt Quick test that looks for them can tell.
    void theDarkSetKeepsNoLightColourByAccident()
    {
        const auto roles = [](const Palette& palette) {
            QMultiHash<QRgb, QString> byColor;
            const QMetaObject& meta = Theme::staticMetaObject;
            const ColorScheme before = currentColorScheme();
            setCurrentColorScheme(&palette == &paletteOf(ColorScheme::Dark) ? ColorScheme::Dark : ColorScheme::Light);
            Theme theme;
            for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
                if (meta.property(i).metaType().id() == QMetaType::QColor) {
                    byColor.insert(meta.property(i).read(&theme).value<QColor>().rgba(),
                        QString::fromLatin1(meta.property(i).name()));
                }
            }
            setCurrentColorScheme(before);
            return byColor;
        };
        const auto light = roles(paletteOf(ColorScheme::Light));
        const auto dark = roles(paletteOf(ColorScheme::Dark));
        QStringList mixed;
        for (const QRgb color : dark.uniqueKeys()) {
            for (const QString& role : light.values(color)) {
                if (!dark.values(color).contains(role)) {
                    mixed.append(role + u" "_qs + QColor::fromRgba(color).name(QColor::HexArgb) + u" is dark "_qs
                        + dark.values(color).join(u","_qs));
                }
            }
        }
        mixed.sort();
        QVERIFY2(mixed.isEmpty(), qPrintable(mixed.join(u"\n"_qs)));
    }

    void contrastFollowsTheGuidelines_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x23, 0x5A, 0x71) << QColor(0x23, 0x5A, 0x71) << 1.0;
        QTest::newRow("grey on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        // Half-transparent black on white is a mid grey; on black it vanishes.
        QTest::newRow("translucent text") << QColor::fromRgbF(0, 0, 0, 0.5f) << QColor(Qt::white) << 3.98;
        QTest::newRow("translucent on black") << QColor::fromRgbF(0, 0, 0, 0.5f) << QColor(Qt::black) << 1.0;
    }
    void contrastFollowsTheGuidelines()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, ground);
        QFETCH(double, ratio);
        QCOMPARE(qRound(contrastRatio({ {}, text, ground, ground }) * 100) / 100.0, ratio);
        // A translucent ground shows what lies under it.
        QCOMPARE(contrastRatio({ {}, QColor(Qt::black), QColor::fromRgbF(1, 1, 1, 0), QColor(Qt::black) }), 1.0);
    }

    void theUserChoosesOrLeavesItToTheDesktop_data()
    {
        QTest::addColumn<int>("appearance");
        QTest::addColumn<int>("desktop");
        QTest::addColumn<int>("scheme");
        const int light = static_cast<int>(ColorScheme::Light);
        const int dark = static_cast<int>(ColorScheme::Dark);
        QTest::newRow("system, desktop light") << static_cast<int>(Appearance::System) << light << light;
        QTest::newRow("system, desktop dark") << static_cast<int>(Appearance::System) << dark << dark;
        QTest::newRow("light on a dark desktop") << static_cast<int>(Appearance::Light) << dark << light;
        QTest::newRow("dark on a light desktop") << static_cast<int>(Appearance::Dark) << light << dark;
    }
    void theUserChoosesOrLeavesItToTheDesktop()
    {
        QFETCH(int, appearance);
        QFETCH(int, desktop);
        QFETCH(int, scheme);
        QCOMPARE(schemeFor(static_cast<Appearance>(appearance), static_cast<ColorScheme>(desktop)),
            static_cast<ColorScheme>(scheme));
    }

    // Qt's own controls draw with the set in use: a dark menu in the dark set.
    void controlsTakeTheirColoursFromTheSet()
    {
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            const Palette& palette = paletteOf(scheme);
            const QPalette controls = controlsPalette(palette);
            QCOMPARE(controls.color(QPalette::Window), palette.surface);
            QCOMPARE(controls.color(QPalette::ButtonText), palette.textEmphasis);
            QCOMPARE(controls.color(QPalette::Link), palette.link);
            QVERIFY(contrastRatio({ {}, controls.color(QPalette::Text), controls.color(QPalette::Base),
                        controls.color(QPalette::Base) })
                >= 4.5);
        }
    }
};

QTEST_GUILESS_MAIN(TestPalette)
#include "tst_palette.moc"
