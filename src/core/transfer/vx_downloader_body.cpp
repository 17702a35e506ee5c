#include "transfer/vx_downloader_body.h"

#include "util/log.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace vexora {

namespace {

QString percentText(double percent)
{
    return QString::number(percent);
}

} // namespace

DownloadBody::DownloadBody(FileKeystream keystream, qint64 maxBytes, PlainSink& sink, Progress progress, Sizes sizes)
    : keystream_(std::move(keystream))
    , maxBytes_(maxBytes)
    , sink_(sink)
    , progress_(std::move(progress))
    , sizes_({ std::max<qint64>(sizes.pieceThreshold, 1), std::max<qint64>(sizes.readChunk, 1) })
{
}

void DownloadBody::take(QIODevice& connection)
{
    if (hasEnded()) {
        return;
    }
    if (step_ == Step::Head) {
        if (!response_.readHead(connection)) {
            if (!response_.error().isEmpty()) {
                fail(response_.error());
            }
            return;
        }
        if (!acceptHead()) {
            return;
        }
    }
    takeBody(connection);
}

void DownloadBody::connectionClosed(QIODevice& connection)
{
    take(connection);
    if (hasEnded()) {
        return;
    }
    response_.connectionClosed();
    take(connection);
    if (!hasEnded()) {
        fail(response_.headComplete() ? u"the body ended early"_qs : u"the connection closed without an answer"_qs);
    }
}

void DownloadBody::fail(const QString& reason)
{
    if (hasEnded()) {
        return;
    }
    step_ = Step::Failed;
    failure_ = reason;
}

bool DownloadBody::acceptHead()
{
    if (response_.status() < 200 || response_.status() >= 300) {
        fail(u"status "_qs + QString::number(response_.status()));
        return false; // an error page is no file: nothing is made on disk
    }
    const qint64 announced = response_.contentLength();
    if (announced > maxBytes_) {
        fail(u"the server announces "_qs + QString::number(announced) + u" bytes, more than the "_qs
            + QString::number(maxBytes_) + u" expected"_qs);
        return false;
    }
    QString error;
    if (!sink_.begin(announced, error)) {
        fail(error);
        return false;
    }
    // Pending bytes stay below the threshold (below one block once a piece is taken), so the
    // buffer holds them and one whole chunk.
    buffer_.resize(
        static_cast<size_t>(std::max<qint64>(sizes_.pieceThreshold, FileKeystream::blockBytes) + sizes_.readChunk));
    step_ = Step::Body;
    return true;
}

// Everything the connection holds moves into the buffer; a whole read chunk at a time is
// reported, unsealed and written, so that this work stays off the path of every small piece.
void DownloadBody::takeBody(QIODevice& connection)
{
    while (step_ == Step::Body) {
        const qint64 length
            = response_.readBody(connection, buffer_.data() + pending_ + collected_, sizes_.readChunk - collected_);
        if (length < 0) {
            fail(response_.error());
            return;
        }
        collected_ += length;
        if (received_ + collected_ > maxBytes_) {
            fail(u"the server sends more than the "_qs + QString::number(maxBytes_) + u" bytes expected"_qs);
            return;
        }
        if (collected_ == sizes_.readChunk && !takeChunk()) {
            return;
        }
        if (response_.bodyComplete()) {
            finish(connection);
            return;
        }
        if (length == 0) {
            return;
        }
    }
}

bool DownloadBody::takeChunk()
{
    const qint64 contentLength = response_.contentLength();
    const double percent = contentLength > 0
        ? static_cast<double>(received_) / static_cast<double>(contentLength) * 100.0
        : unknownProgress;
    progress_(percent);
    qCInfo(lcTransfer).noquote() << u"Process "_qs + percentText(percent);
    pending_ += collected_;
    received_ += collected_;
    collected_ = 0;
    if (pending_ < sizes_.pieceThreshold) {
        return true;
    }
    const qint64 piece = keystream_.encipherInPlace(buffer_.data(), pending_, false);
    if (piece == 0) {
        return true; // less than a block pending (a threshold below one block)
    }
    if (!writePlain(piece)) {
        return false;
    }
    pending_ -= piece;
    std::memmove(buffer_.data(), buffer_.data() + piece, static_cast<size_t>(pending_));
    return true;
}

void DownloadBody::finish(QIODevice& connection)
{
    // We asked the server to close after the answer: bytes after its end are a broken answer.
    if (connection.bytesAvailable() > 0) {
        fail(u"the server sends more than it announced"_qs);
        return;
    }
    if (collected_ > 0 && !takeChunk()) {
        return;
    }
    const qint64 contentLength = response_.contentLength();
    if (contentLength > 0) {
        qCInfo(lcTransfer).noquote() << u"encode: "_qs
                + percentText(static_cast<double>(received_) / static_cast<double>(contentLength) * 100.0);
    }
    if (pending_ > 0) {
        qCInfo(lcTransfer).noquote() << u"Wrting last piece of file"_qs;
        const qint64 piece = keystream_.encipherInPlace(buffer_.data(), pending_, true);
        pending_ = 0;
        if (!writePlain(piece)) {
            return;
        }
    }
    step_ = Step::Complete;
}

bool DownloadBody::writePlain(qint64 length)
{
    QString error;
    if (sink_.write(buffer_.data(), length, error)) {
        return true;
    }
    fail(error);
    return false;
}

} // namespace vexora
