// A common-controls progress bar as a value: what the four bar operations do
// to it. Every Dialog that keeps bars uses it, so all move them as Windows does.
#pragma once

namespace platform {

struct ProgressBar {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    bool touched = false;

    // Keeps the position inside the new range.
    void SetRange(int lo, int hi);
    // Clamps to the range.
    void SetPos(int p);
    void SetStep(int s) {
        step = s;
        touched = true;
    }
    // Advances by the step; past the end it starts over from the beginning.
    void StepIt();
};

}  // namespace platform
