// The progress report of the imports of exchange files and packages: an
// optional callback with one i32, called with 10 once every step records,
// step being a tenth of the records expected (at least 1), so that a caller
// sees about ten calls.
#pragma once

#include <cstdint>

using ImportProgress = void (*)(int32_t);

class ProgressTicker {
public:
    ProgressTicker(int32_t expected, ImportProgress progress)
        : step_(expected / 10 > 1 ? expected / 10 : 1), progress_(progress) {}
    // Counts one record about to be read; every step-th one reports.
    void Tick() {
        if (++ticks_ < step_) return;
        ticks_ = 0;
        if (progress_) progress_(10);
    }

private:
    int32_t step_;
    int32_t ticks_ = 0;
    ImportProgress progress_;
};
