#include "util/emit_later.h"

#include <QStringList>
#include <QTest>

#include <memory>

using namespace vexora;

// Emissions of one step share one posted event: they run together, in order, before whatever
// was posted after the first of them, and each is dropped if its emitter is gone by then.
class TestEmitSoon : public QObject {
    Q_OBJECT

private slots:
    void emissionsOfOneStepRunTogetherInOrder()
    {
        QObject emitter;
        QStringList order;
        const auto post = [&order](const QString& name) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&order, name] { order.append(name); }, Qt::QueuedConnection);
        };
        emitSoon(&emitter, [&] {
            order.append(u"a"_qs);
            // Queued while the emissions run: they wait for a posted event of their own.
            emitSoon(&emitter, [&order] { order.append(u"c"_qs); });
            post(u"y"_qs);
        });
        post(u"x"_qs);
        emitSoon(&emitter, [&order] { order.append(u"b"_qs); });
        QCOMPARE(order, QStringList {}); // nothing runs inside the step
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(order, (QStringList { u"a"_qs, u"b"_qs, u"x"_qs, u"c"_qs, u"y"_qs }));
    }

    void anEmissionWhoseEmitterIsGoneIsDropped()
    {
        auto gone = std::make_unique<QObject>();
        QObject stays;
        QStringList order;
        emitSoon(gone.get(), [&order] { order.append(u"gone"_qs); });
        emitSoon(&stays, [&order] { order.append(u"stays"_qs); });
        gone.reset();
        QCoreApplication::processEvents();
        QCOMPARE(order, QStringList { u"stays"_qs });
    }
};

QTEST_GUILESS_MAIN(TestEmitSoon)
#include "tst_emit_soon.moc"
