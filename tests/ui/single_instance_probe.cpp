#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

// One start of the application cut down to its single-instance step (with the clean-up of a
// crashed run's attachments that follows it), for tst_single_instance.
// Arguments: the folder, and how many later starts the primary waits for. It reads one line
// from its input first, so that several starts can be let go at the same moment, then prints
// what the start came to; a primary stays until it has been asked that many times.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int awaited = arguments.value(2).toInt();
    char go[8];
    if (std::fgets(go, sizeof go, stdin) == nullptr) {
        return 3;
    }
    vexora::SingleInstance instance(arguments.value(1));
    const vexora::SingleInstance::Start started = vexora::startAsSingleInstance(instance);
    QTextStream out(stdout);
    if (started != vexora::SingleInstance::Start::Primary) {
        out << (started == vexora::SingleInstance::Start::HandedOver ? "handed-over" : "unguarded") << Qt::endl;
        return 0;
    }
    out << "primary" << Qt::endl;
    int asked = 0;
    QObject::connect(&instance, &vexora::SingleInstance::activationRequested, &app, [&asked, awaited] {
        if (++asked >= awaited) {
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(30'000, &app, [] { QCoreApplication::exit(2); }); // never asked enough
    return awaited > 0 ? QCoreApplication::exec() : 0;
}
