#pragma once

#include "util/clock.h"

#include <QObject>

namespace vexora {

// The text caret blinks while the user works and rests, shown and still, once no key or click has
// come for `restAfter`, as desktop toolkits do. Every blink redraws the window, which otherwise
// keeps a program that nobody uses busy twice a second; the next key or click wakes it.
class CaretRest final : public QObject {
    Q_OBJECT
public:
    static constexpr Millis restAfter { 10'000 };

    // Watches the application's windows from now on; the platform's blink time is given back on
    // destruction.
    explicit CaretRest(Scheduler& scheduler, QObject* parent = nullptr);
    ~CaretRest() override;
    CaretRest(const CaretRest&) = delete;
    CaretRest& operator=(const CaretRest&) = delete;

    [[nodiscard]] bool resting() const { return resting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();
    void rest();

    Scheduler& scheduler_;
    ScopedTimer timer_;
    int blinkMs_;
    bool resting_ = false;
};

} // namespace vexora
