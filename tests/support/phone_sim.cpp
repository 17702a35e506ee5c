#include "support/phone_sim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>

#include <stdexcept>

#ifndef VEXORA_SOURCE_DIR
#error "VEXORA_SOURCE_DIR must name the source tree"
#endif

namespace vexora::test {

PhoneSim::PhoneSim(const QStringList& arguments)
    : process_(std::make_unique<QProcess>())
{
    const QString root = QStringLiteral(VEXORA_SOURCE_DIR);
    process_->setWorkingDirectory(root);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(), [this] { readLines(); });
    process_->start(QStringLiteral("node"),
        QStringList { root + u"/tools/phone-sim/src/main.js"_qs, u"--port"_qs, u"0"_qs } + arguments);
    if (!process_->waitForStarted(10'000)) {
        throw std::runtime_error("the phone simulator did not start");
    }
    if (!waitForEvent(u"ready"_qs, 120'000)) {
        throw std::runtime_error("the phone simulator never became ready");
    }
    ready_ = eventsNamed(u"ready"_qs).constFirst();
}

PhoneSim::~PhoneSim()
{
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate(); // it stops the broker and servers it started
        if (!process_->waitForFinished(10'000)) {
            process_->kill();
            process_->waitForFinished(5'000);
        }
    }
}

QString PhoneSim::pairingUrl() const
{
    return ready_.value(u"pairingUrl"_qs).toString();
}

QString PhoneSim::caPath() const
{
    return ready_.value(u"caPath"_qs).toString();
}

QJsonObject PhoneSim::command(QJsonObject command, int timeoutMs)
{
    const int id = nextId_++;
    command.insert(u"id"_qs, id);
    process_->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    const qsizetype from = events_.size();
    if (!waitForEvent(
            [id](const QJsonObject& event) {
                return event.value(u"event"_qs) == u"reply"_qs && event.value(u"id"_qs).toInt() == id;
            },
            timeoutMs, from)) {
        throw std::runtime_error("the phone simulator did not answer a command");
    }
    for (qsizetype i = events_.size(); i-- > from;) {
        if (events_[i].value(u"id"_qs).toInt() == id && events_[i].value(u"event"_qs) == u"reply"_qs) {
            return events_[i];
        }
    }
    return {};
}

bool PhoneSim::waitForEvent(const std::function<bool(const QJsonObject&)>& matches, int timeoutMs, qsizetype from)
{
    QDeadlineTimer deadline(timeoutMs);
    qsizetype checked = from;
    while (true) {
        for (; checked < events_.size(); ++checked) {
            if (matches(events_[checked])) {
                return true;
            }
        }
        if (deadline.hasExpired() || process_->state() == QProcess::NotRunning) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        process_->waitForReadyRead(20);
    }
}

bool PhoneSim::waitForEvent(const QString& name, int timeoutMs, qsizetype from)
{
    return waitForEvent(
        [&name](const QJsonObject& event) { return event.value(u"event"_qs) == name; }, timeoutMs, from);
}

QList<QJsonObject> PhoneSim::eventsNamed(const QString& name) const
{
    QList<QJsonObject> found;
    for (const QJsonObject& event : events_) {
        if (event.value(u"event"_qs) == name) {
            found.append(event);
        }
    }
    return found;
}

void PhoneSim::readLines()
{
    pending_ += process_->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject()) {
            events_.append(document.object());
        }
    }
}

} // namespace vexora::test
