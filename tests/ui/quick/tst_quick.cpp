#include "actions_driver.h"
#include "platform/app_setup.h"
#include "test_driver.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vexora_UiPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The fonts of the application: bubble geometry is measured in them.
        vexora::installFonts();
        // Logout deletes the attachment folder: keep it to our own temporary directory.
        qputenv("TMPDIR", tempDir_.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", tempDir_.path().toLocal8Bit());
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // The module's QML files live in the resources, which Qt Quick Test does not search.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const auto& network = vexora::restrictNetworkAccess(*engine);
        vexora::registerImageProviders(*engine);
        if (!driver_) {
            driver_ = std::make_unique<vexora::test::TestDriver>();
            qmlRegisterSingletonInstance("VexoraTest", 1, 0, "TestDriver", driver_.get());
            actions_ = std::make_unique<vexora::test::ActionsDriver>(*driver_);
            qmlRegisterSingletonInstance("VexoraTest", 1, 0, "ActionsDriver", actions_.get());
        }
        driver_->setNetworkFactory(&network);
    }
    void cleanupTestCase()
    {
        // Textures of the last scene are released by deferred deletion; the run ends before
        // the event loop would get to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        actions_.reset();
        driver_.reset();
    }

private:
    QTemporaryDir tempDir_;
    std::unique_ptr<vexora::test::TestDriver> driver_;
    std::unique_ptr<vexora::test::ActionsDriver> actions_;
};

QUICK_TEST_MAIN_WITH_SETUP(vexora_quick, Setup)

#include "tst_quick.moc"
