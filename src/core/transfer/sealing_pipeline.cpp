/*
 * Seals a file on a second thread: the caller fills the slots of one ring buffer in turn, and the
 * thread enciphers each piece in place and writes it. Semaphore free_ counts the slots the caller
 * may fill, and filled_ counts the pieces waiting for the thread. Both sides walk the ring in the
 * same order, so their slot indices agree without being shared.
 */
#include "transfer/sealing_pipeline.h"

#include <algorithm>

namespace vexora {

SealingPipeline::SealingPipeline(FileKeystream& keystream, QFile& sealed, qsizetype slotBytes, int slotCount)
    : keystream_(keystream)
    , sealed_(sealed)
    , slotBytes_(std::max<qsizetype>(1, slotBytes / FileKeystream::blockBytes) * FileKeystream::blockBytes)
    , slots_(std::max(2, slotCount))
    , buffer_(slotBytes_ * slots_, Qt::Uninitialized)
    , lengths_(static_cast<size_t>(slots_), 0)
    , free_(slots_)
    , thread_([this] { run(); })
{
}

SealingPipeline::~SealingPipeline()
{
    if (thread_.joinable()) {
        // Set before the release, so the thread returns at its next wake-up instead of sealing any
        // piece still queued.
        abandoned_ = true;
        filled_.release();
        thread_.join();
    }
}

char* SealingPipeline::nextSlot()
{
    free_.acquire();
    if (failed_) {
        // Given back so that finish() can still take a slot and end the thread.
        free_.release();
        throw FileSealingError(error_);
    }
    return buffer_.data() + fillNext_ * slotBytes_;
}

void SealingPipeline::submit(qsizetype length)
{
    post(length);
}

void SealingPipeline::finish()
{
    free_.acquire();
    post(endOfInput);
    thread_.join();
    if (failed_) {
        throw FileSealingError(error_);
    }
}

void SealingPipeline::post(qsizetype length)
{
    lengths_[static_cast<size_t>(fillNext_)] = length;
    fillNext_ = (fillNext_ + 1) % slots_;
    filled_.release();
}

void SealingPipeline::run()
{
    for (int slot = 0;; slot = (slot + 1) % slots_) {
        filled_.acquire();
        if (abandoned_ || lengths_[static_cast<size_t>(slot)] == endOfInput) {
            return;
        }
        // After a failure the pieces still pass through, unwritten, so that the caller never
        // waits for a slot; it learns of the failure at its next slot.
        if (!failed_) {
            sealSlot(slot);
        }
        free_.release();
    }
}

void SealingPipeline::sealSlot(int slot)
{
    char* bytes = buffer_.data() + slot * slotBytes_;
    const qsizetype length = lengths_[static_cast<size_t>(slot)];
    const qsizetype sealedLength = keystream_.encipherInPlace(bytes, length, length < slotBytes_);
    if (sealed_.write(bytes, sealedLength) != sealedLength) {
        error_ = "cannot write the sealed file: " + sealed_.errorString().toStdString();
        failed_ = true;
    }
}

} // namespace vexora
