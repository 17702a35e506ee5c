// Spell checking while typing: a composer field already holding 1,000 characters (words, a few
// misspellings, a link, a mention, emoji) takes keystrokes at its end, with checking on and off,
// in the same run. Each keystroke is timed from the key event to the field having laid out and
// marked its text, which is when the next frame can be drawn. Reports the mean keystroke with
// checking on against off, and the longest keystroke with checking on.
#include "conversation/composer_spelling.h"
#include "platform/app_setup.h"
#include "platform/spell_checker.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vexora_UiPlugin)

using namespace vexora;

namespace {

constexpr int keystrokes = 300;
constexpr int rounds = 5;

QString composerText()
{
    const QString sentence = u"Lets meet at the café tomorow, see https://example.org/plan and "
                             "ask @Ann Lee about the recieved files 👍🏽 before noon. "_qs;
    QString text;
    while (text.size() < 1000) {
        text += sentence;
    }
    return text.left(1000);
}

// Whether the field's text carries marks: the run with checking on must have checked something.
bool hasMarks(QQuickTextDocument& document)
{
    const QTextBlock block = document.textDocument()->firstBlock();
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    return std::any_of(formats.cbegin(), formats.cend(), [](const QTextLayout::FormatRange& range) {
        return range.format.underlineStyle() == QTextCharFormat::WaveUnderline;
    });
}

struct Typing {
    double meanMs = 0;
    double longestMs = 0;
};

// Types `keystrokes` letters and spaces at the end of the field, one event each.
Typing type(QQuickWindow& window, QQuickItem& field)
{
    field.setProperty("text", composerText());
    field.setProperty("cursorPosition", 1000);
    field.forceActiveFocus();
    QCoreApplication::processEvents();
    const QString typed = u"and thn we go hoem "_qs;
    double total = 0;
    double longest = 0;
    for (int i = 0; i < keystrokes; ++i) {
        const QString key(typed.at(i % typed.size()));
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QCoreApplication::sendEvent(&window, &release);
        QCoreApplication::processEvents(); // the highlighter's and the layout's queued work
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        total += ms;
        longest = std::max(longest, ms);
    }
    return { total / keystrokes, longest };
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Basic"_qs);
    installFonts();

    QTemporaryDir words;
    auto checker = std::make_unique<SpellChecker>(SpellChecker::defaultFolders(), words.filePath(u"words.txt"_qs));
    if (!checker->load(u"en_US"_qs)) {
        std::fprintf(stderr, "no en_US dictionary (./dev setup installs hunspell-en-us)\n");
        return 1;
    }
    while (!checker->active()) { // the dictionary is read on a worker
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    SpellChecker::install(std::move(checker));

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_qs);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Vexora.Ui\n"
                      "Window { width: 600; height: 400; visible: true\n"
                      "  property alias field: field\n"
                      "  property alias spelling: spelling\n"
                      "  TextArea { id: field; anchors.fill: parent; wrapMode: TextArea.Wrap; focus: true }\n"
                      "  ComposerSpelling { id: spelling } }",
        QUrl(u"qrc:/bench_spelling.qml"_qs));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* field = root->property("field").value<QQuickItem*>();
    auto* spelling = root->property("spelling").value<ComposerSpelling*>();
    auto* document = field->property("textDocument").value<QQuickTextDocument*>();

    Typing off { 1e9, 0 };
    Typing on { 1e9, 0 };
    for (int round = 0; round < rounds; ++round) {
        spelling->setDocument(nullptr);
        const Typing plain = type(*window, *field);
        spelling->setDocument(document);
        const Typing checked = type(*window, *field);
        if (!hasMarks(*document)) {
            std::fprintf(stderr, "the misspelt words were not marked\n");
            return 1;
        }
        off = { std::min(off.meanMs, plain.meanMs), std::max(off.longestMs, plain.longestMs) };
        on = { std::min(on.meanMs, checked.meanMs), std::max(on.longestMs, checked.longestMs) };
    }
    std::printf("spell checking, typing at the end of a 1,000-character composer (best mean of %d runs of %d "
                "keystrokes)\n",
        rounds, keystrokes);
    std::printf("checking off: %.3f ms per keystroke (longest %.2f ms)\n", off.meanMs, off.longestMs);
    std::printf("checking on:  %.3f ms per keystroke (longest %.2f ms)   ratio %.2f\n", on.meanMs, on.longestMs,
        on.meanMs / off.meanMs);
    return 0;
}
