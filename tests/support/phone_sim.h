#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

namespace vexora::test {

// The phone simulator (tools/phone-sim) as a child process on free loopback ports: pairing API,
// broker, phone and object server. Reads its JSON event lines and drives it through its stdin.
class PhoneSim {
public:
    // Starts `node tools/phone-sim/src/main.js --port 0` with the extra arguments and waits for
    // its ready line; throws std::runtime_error when it does not come.
    explicit PhoneSim(const QStringList& arguments = {});
    ~PhoneSim();
    PhoneSim(const PhoneSim&) = delete;
    PhoneSim& operator=(const PhoneSim&) = delete;

    [[nodiscard]] const QJsonObject& ready() const { return ready_; }
    [[nodiscard]] QString pairingUrl() const;
    [[nodiscard]] QString caPath() const;

    // Sends a control command and waits for its reply (throws when none comes).
    QJsonObject command(QJsonObject command, int timeoutMs = 20'000);

    // Every event line so far, and a wait for the first event (from `from` on) that matches.
    [[nodiscard]] const QList<QJsonObject>& events() const { return events_; }
    bool waitForEvent(
        const std::function<bool(const QJsonObject&)>& matches, int timeoutMs = 20'000, qsizetype from = 0);
    bool waitForEvent(const QString& name, int timeoutMs = 20'000, qsizetype from = 0);
    [[nodiscard]] QList<QJsonObject> eventsNamed(const QString& name) const;
    // Drops the events read so far, so a long run does not hold every line it was sent; indexes
    // taken from events() before the call are void.
    void forgetEvents() { events_.clear(); }

private:
    void readLines();

    std::unique_ptr<QProcess> process_;
    QByteArray pending_;
    QList<QJsonObject> events_;
    QJsonObject ready_;
    int nextId_ = 1;
};

} // namespace vexora::test
