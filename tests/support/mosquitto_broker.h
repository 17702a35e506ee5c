#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace vexora::test {

class TestPki;

// A real mosquitto broker on a free loopback port with one TLS listener that requires a client
// certificate from the given PKI (the certificate's common name becomes the user name).
// The configuration and the PKI files live in a temporary directory that goes with the fixture.
// Every process it starts is ended by its PID, at the latest by the destructor.
class MosquittoBroker {
public:
    // `extraConfiguration`: further mosquitto.conf lines, appended to the fixture's own.
    explicit MosquittoBroker(const TestPki& pki, const QByteArray& extraConfiguration = {});
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts the broker and returns once it listens; throws std::runtime_error otherwise.
    void start();
    // SIGKILL: every connection drops at once.
    void kill();
    // SIGSTOP: the broker freezes with its connections open.
    void stop();
    // SIGCONT after stop().
    void resume();
    // kill() then start(), on the same port.
    void restart();

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] QString host() const { return QStringLiteral("127.0.0.1"); }
    [[nodiscard]] int port() const { return port_; }
    // The broker's own log (stderr) of every run so far.
    [[nodiscard]] QString log() const;
    // PEM files for other clients of this broker: ca.crt, and the identity "peer" issued by the
    // same PKI as peer.crt with peer.key.
    [[nodiscard]] QString filePath(const QString& name) const;

private:
    void writeConfiguration(const TestPki& pki, const QByteArray& extraConfiguration);
    void sendSignal(int signal) const;

    QTemporaryDir directory_;
    int port_ = 0;
    std::unique_ptr<QProcess> process_;
};

// A loopback TCP port that nothing listens on right now.
int freeLoopbackPort();

} // namespace vexora::test
