#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

namespace vexora::test {

// A connection whose bytes arrive as the caller hands them over (a test or a fuzzer feeding a
// reader of HTTP answers piece by piece).
class TrickleDevice final : public QIODevice {
public:
    TrickleDevice() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    void arrive(const QByteArray& bytes)
    {
        waiting_.remove(0, taken_); // what was read goes only now: a read costs no move of the rest
        taken_ = 0;
        waiting_.append(bytes);
    }
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override { return waiting_.size() - taken_; }
    [[nodiscard]] bool canReadLine() const override { return waiting_.indexOf('\n', taken_) >= 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 length = std::min<qint64>(maxSize, waiting_.size() - taken_);
        std::copy_n(waiting_.constData() + taken_, length, data);
        taken_ += length;
        return length;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray waiting_;
    qsizetype taken_ = 0;
};

} // namespace vexora::test
