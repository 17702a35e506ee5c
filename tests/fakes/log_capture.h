/*
 * Copies every Qt log message into a list while a LogCapture object lives, through a static
 * handler that appends to whichever capture is current. Construction makes the object current and
 * installs the handler, and destruction restores the previous handler. The captured lines are not
 * passed on to that previous handler. With two captures alive at once, only the newer one receives
 * lines.
 */
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vexora::test {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const QStringList& lines() const { return lines_; }
    [[nodiscard]] int count(const QString& line) const { return static_cast<int>(lines_.count(line)); }
    [[nodiscard]] bool contains(const QString& line) const { return lines_.contains(line); }
    void clear() { lines_.clear(); }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        // Lines may come from workers (image loading, downloads) while another thread writes.
        static QMutex mutex;
        const QMutexLocker lock(&mutex);
        // A message that arrives after the capture is gone is dropped, not appended to a destroyed
        // object.
        if (current() != nullptr) {
            current()->lines_.append(message);
        }
    }

    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace vexora::test
