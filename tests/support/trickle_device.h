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
    void arrive(const QByteArray& bytes) { waiting_.append(bytes); }
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override { return waiting_.size(); }
    [[nodiscard]] bool canReadLine() const override { return waiting_.contains('\n'); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 length = std::min<qint64>(maxSize, waiting_.size());
        std::copy_n(waiting_.constData(), length, data);
        waiting_.remove(0, length);
        return length;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray waiting_;
};

} // namespace vexora::test
