#include "platform/progress_bar.h"

namespace platform {

void ProgressBar::SetRange(int lo, int hi) {
    low = lo;
    high = hi;
    if (pos < low) pos = low;
    if (pos > high) pos = high;
    touched = true;
}

void ProgressBar::SetPos(int p) {
    pos = p < low ? low : (p > high ? high : p);
    touched = true;
}

void ProgressBar::StepIt() {
    pos += step;
    // Past the end the common control starts over from the beginning.
    if (pos > high && high > low) pos = low + (pos - low) % (high - low);
    touched = true;
}

}  // namespace platform
