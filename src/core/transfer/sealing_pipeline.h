#pragma once

#include "transfer/file_keystream.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace vexora {

// The second half of a sealing run on a thread of its own: plain pieces handed over in order are
// sealed in place and written, while the caller reads and digests the next ones. The pieces live
// in a small ring of slots, the only buffers of a run. Every piece but the last must fill its slot
// (a whole number of 64-byte blocks), so that the keystream carries over from slot to slot.
class SealingPipeline {
public:
    static constexpr qsizetype defaultSlotBytes = 128 * 1024;
    static constexpr int defaultSlots = 4;

    // `keystream` and `sealed` (open for writing) are used by the sealing thread until finish()
    // returns or the pipeline is destroyed.
    SealingPipeline(
        FileKeystream& keystream, QFile& sealed, qsizetype slotBytes = defaultSlotBytes, int slotCount = defaultSlots);
    // Abandons what has not been written yet and waits for the sealing thread.
    ~SealingPipeline();
    SealingPipeline(const SealingPipeline&) = delete;
    SealingPipeline& operator=(const SealingPipeline&) = delete;

    [[nodiscard]] qsizetype slotBytes() const { return slotBytes_; }
    // The next slot to fill with plain bytes; waits while every slot is still being sealed.
    // Throws FileSealingError once writing has failed.
    [[nodiscard]] char* nextSlot();
    // Hands the slot from nextSlot() over with its first `length` bytes; a slot that is not full
    // must be the last.
    void submit(qsizetype length);
    // Waits until every submitted piece is written; throws FileSealingError if writing failed.
    void finish();

private:
    static constexpr qsizetype endOfInput = -1;

    void run();
    void sealSlot(int slot);
    void post(qsizetype length);

    FileKeystream& keystream_;
    QFile& sealed_;
    const qsizetype slotBytes_;
    const int slots_;
    QByteArray buffer_;
    std::vector<qsizetype> lengths_;
    int fillNext_ = 0; // touched by the caller only
    std::counting_semaphore<> free_;
    std::counting_semaphore<> filled_ { 0 };
    std::atomic<bool> abandoned_ { false };
    std::atomic<bool> failed_ { false };
    std::string error_; // written before failed_ is set
    std::thread thread_; // started last
};

} // namespace vexora
