/*
 * Exposes a byte range of a file as a read-only device of its own, with positions counted from the
 * range start and reads clamped to its end.
 */
#include "transfer/file_window.h"

namespace vexora {

FileWindow::FileWindow(const QString& path, qint64 start, qint64 length, QObject* parent)
    : QIODevice(parent)
    , file_(path)
    , start_(start)
    , length_(length)
{
}

bool FileWindow::open(OpenMode mode)
{
    // Opening refuses writing and refuses a file shorter than start plus length, and it leaves the
    // inner file positioned at the window's first byte.
    if ((mode & WriteOnly) != 0 || !file_.open(QIODevice::ReadOnly) || file_.size() < start_ + length_
        || !file_.seek(start_)) {
        file_.close();
        return false;
    }
    return QIODevice::open(ReadOnly | Unbuffered);
}

void FileWindow::close()
{
    file_.close();
    QIODevice::close();
}

bool FileWindow::seek(qint64 pos)
{
    if (pos < 0 || pos > length_ || !file_.seek(start_ + pos)) {
        return false;
    }
    return QIODevice::seek(pos);
}

qint64 FileWindow::readData(char* data, qint64 maxSize)
{
    // pos() is the window position, so with length 100 and pos 90 at most 10 bytes are asked of
    // the file.
    const qint64 left = length_ - pos();
    if (left <= 0) {
        return 0;
    }
    return file_.read(data, std::min(maxSize, left));
}

qint64 FileWindow::writeData(const char* /*data*/, qint64 /*maxSize*/)
{
    return -1;
}

} // namespace vexora
