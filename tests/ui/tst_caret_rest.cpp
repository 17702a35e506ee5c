#include "platform/caret_rest.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

using namespace vexora;

class TestCaretRest : public QObject {
    Q_OBJECT

    static int blinkMs() { return QGuiApplication::styleHints()->cursorFlashTime(); }

private slots:
    // The caret blinks for ten seconds after the last key or click, then rests until the next one.
    void theCaretRestsTenSecondsAfterTheLastInput()
    {
        const int platformBlink = blinkMs();
        QVERIFY(platformBlink > 0);
        ManualScheduler clock;
        QWindow window;
        QObject notAWindow;
        {
            CaretRest caret(clock);
            clock.advance(Millis(9'999));
            QCOMPARE(blinkMs(), platformBlink);
            clock.advance(Millis(1));
            QVERIFY(caret.resting());
            QCOMPARE(blinkMs(), 0);

            // Only input to a window counts, not the same event handed on to an object in it.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_qs);
            QCoreApplication::sendEvent(&notAWindow, &key);
            QVERIFY(caret.resting());
            QCoreApplication::sendEvent(&window, &key);
            QVERIFY(!caret.resting());
            QCOMPARE(blinkMs(), platformBlink);

            // Every key starts the ten seconds again.
            clock.advance(Millis(6'000));
            QCoreApplication::sendEvent(&window, &key);
            clock.advance(Millis(6'000));
            QVERIFY(!caret.resting());
            clock.advance(Millis(4'000));
            QVERIFY(caret.resting());

            QTest::mouseClick(&window, Qt::LeftButton);
            QVERIFY(!caret.resting());
            clock.advance(CaretRest::restAfter);
            QVERIFY(caret.resting());
        }
        QCOMPARE(blinkMs(), platformBlink); // given back
    }
};

QTEST_MAIN(TestCaretRest)
#include "tst_caret_rest.moc"
