// The progress callback of the imports of exchange files and packages, and
// the counter that calls it: called with 10 once every step records, step
// being a tenth of the records the file announces (at least 1).
#pragma once

#include <cstdint>

using ImportProgress = void (*)(int32_t);

class ProgressTicker {
public:
    ProgressTicker(int64_t expected, ImportProgress progress)
        : step_(expected / 10 > 1 ? expected / 10 : 1), progress_(progress) {}

    // Called before each record is read, the end marker included.
    void Tick() {
        if (++ticks_ < step_) return;
        ticks_ = 0;
        if (progress_) progress_(10);
    }

private:
    int64_t step_;
    int64_t ticks_ = 0;
    ImportProgress progress_;
};
