#pragma once

#include <QFile>
#include <QIODevice>

namespace vexora {

// A read-only view of `length` bytes of a file from `start`: the body of one upload chunk,
// read from disk as the network asks for it rather than held in memory.
class FileWindow final : public QIODevice {
public:
    FileWindow(const QString& path, qint64 start, qint64 length, QObject* parent = nullptr);

    bool open(OpenMode mode) override;
    void close() override;
    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return length_; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QFile file_;
    qint64 start_;
    qint64 length_;
};

} // namespace vexora
