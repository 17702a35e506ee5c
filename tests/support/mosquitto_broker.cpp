/*
 * Runs a mosquitto broker for tests on a free loopback port with mutual TLS from a TestPki. The
 * constructor writes certificates, keys and a configuration file into a temporary directory.
 * start() launches the broker with stderr appended to broker.log and polls that file for the
 * readiness line. kill, stop, resume and restart act on the process through signals. log() always
 * rereads the file, and start searches only the bytes added since it began.
 */
#include "support/mosquitto_broker.h"

#include "support/test_pki.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <stdexcept>
#include <sys/types.h>
#include <unistd.h>

namespace vexora::test {

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("broker fixture: cannot write " + path.toStdString());
    }
    // Owner-only permissions are set after writing because the files include private keys.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

// Port 0 makes the system choose; the probe closes when it leaves scope, leaving the port free for
// the broker.
int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("broker fixture: no free loopback port");
    }
    return probe.serverPort();
}

MosquittoBroker::MosquittoBroker(const TestPki& pki, const QByteArray& extraConfiguration)
{
    if (!directory_.isValid()) {
        throw std::runtime_error("broker fixture: no temporary directory");
    }
    // The port and configuration are fixed once, so every start and restart listens on the same
    // port.
    port_ = freeLoopbackPort();
    writeConfiguration(pki, extraConfiguration);
}

MosquittoBroker::~MosquittoBroker()
{
    kill();
}

void MosquittoBroker::writeConfiguration(const TestPki& pki, const QByteArray& extraConfiguration)
{
    writeFile(filePath(QStringLiteral("ca.crt")), pki.caCertificate());
    writeFile(filePath(QStringLiteral("server.crt")), pki.server().certificate);
    writeFile(filePath(QStringLiteral("server.key")), pki.server().privateKey);
    // A client identity named "peer" is issued and written beside the broker's own files.
    const PemIdentity peer = pki.issueClient(QStringLiteral("peer"));
    writeFile(filePath(QStringLiteral("peer.crt")), peer.certificate);
    writeFile(filePath(QStringLiteral("peer.key")), peer.privateKey);

    QByteArray config;
    // Settings apply to all listeners, nothing is kept on disk between runs, and every log type
    // goes to stderr, which start() sends to broker.log.
    config += "per_listener_settings false\n";
    config += "persistence false\n";
    config += "log_dest stderr\n";
    config += "log_type all\n";
    config += "connection_messages true\n";
    config += "log_timestamp false\n";
    // Only when the tests run as root.
    if (::getuid() == 0) {
        config += "user root\n"; // otherwise it switches to a user that cannot read the key files
    }
    config += "listener " + QByteArray::number(port_) + " 127.0.0.1\n";
    config += "cafile " + filePath(QStringLiteral("ca.crt")).toUtf8() + '\n';
    config += "certfile " + filePath(QStringLiteral("server.crt")).toUtf8() + '\n';
    config += "keyfile " + filePath(QStringLiteral("server.key")).toUtf8() + '\n';
    // Clients must present a certificate from the test CA, and mosquitto takes the certificate's
    // common name as the username.
    config += "require_certificate true\n";
    config += "use_identity_as_username true\n";
    // Extra lines come last, and a final newline is ensured so the file ends with a complete line.
    config += extraConfiguration;
    if (!config.endsWith('\n')) {
        config += '\n';
    }
    writeFile(filePath(QStringLiteral("mosquitto.conf")), config);
}

QString MosquittoBroker::filePath(const QString& name) const
{
    return directory_.filePath(name);
}

void MosquittoBroker::start()
{
    if (isRunning()) {
        return;
    }
    const QString logPath = filePath(QStringLiteral("broker.log"));
    // A log that does not exist yet has size 0, so the first run searches from the start.
    const qint64 logStart = QFile(logPath).size();
    process_ = std::make_unique<QProcess>();
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(logPath, QIODevice::Append);
    process_->start(QStringLiteral("mosquitto"), { QStringLiteral("-c"), filePath(QStringLiteral("mosquitto.conf")) });
    if (!process_->waitForStarted(10'000)) {
        process_.reset();
        throw std::runtime_error("broker fixture: cannot start mosquitto");
    }
    // The broker writes this line once its listeners are open.
    const QString ready = QStringLiteral(" running");
    QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
        // Only this run's part of the log is searched, so a " running" line left by an earlier run
        // cannot count.
        if (log().mid(logStart).contains(ready)) {
            return;
        }
        // waitForFinished(0) only checks whether the broker has already exited; an exit ends the
        // wait early.
        if (process_->state() == QProcess::NotRunning || process_->waitForFinished(0)) {
            break;
        }
        // Polls every 5 ms for up to 10 s.
        QThread::msleep(5);
    }
    // The last 2000 characters of this run's log go into the exception to show why the broker
    // failed.
    const QString tail = log().mid(logStart).right(2000);
    kill();
    throw std::runtime_error("broker fixture: mosquitto did not come up:\n" + tail.toStdString());
}

void MosquittoBroker::kill()
{
    if (!process_) {
        return;
    }
    if (process_->state() != QProcess::NotRunning) {
        // SIGKILL also ends a broker frozen by stop(), which could not act on SIGTERM.
        sendSignal(SIGKILL);
        process_->waitForFinished(10'000);
    }
    process_.reset();
}

void MosquittoBroker::stop()
{
    // Freezes the broker while QProcess still reports it Running, so connections stay open but go
    // unanswered until resume().
    sendSignal(SIGSTOP);
}

void MosquittoBroker::resume()
{
    sendSignal(SIGCONT);
}

void MosquittoBroker::restart()
{
    // Starts a new process on the same port and configuration, with its log appended to the same
    // file.
    kill();
    start();
}

bool MosquittoBroker::isRunning() const
{
    return process_ && process_->state() == QProcess::Running;
}

QString MosquittoBroker::log() const
{
    QFile file(filePath(QStringLiteral("broker.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void MosquittoBroker::sendSignal(int signal) const
{
    // Sends nothing when no process is running or its pid is unknown.
    if (isRunning() && process_->processId() > 0) {
        ::kill(static_cast<pid_t>(process_->processId()), signal);
    }
}

} // namespace vexora::test
