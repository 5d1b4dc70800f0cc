// The window a step reports to: a log list, progress bars, message boxes and
// buttons. The Win32 dialog, the terminal and the test recorder implement it.
#pragma once

#include <cstdint>

namespace platform {

class Dialog {
public:
    virtual ~Dialog() = default;

    // Appends one line to list box `listId` and brings the newest line into
    // view (LB_ADDSTRING, LB_SETTOPINDEX count - 15, then an immediate repaint).
    virtual void AddLine(int listId, const char* text) = 0;

    // The four progress-bar operations the steps use.
    virtual void SetRange(int barId, int low, int high) = 0;  // PBM_SETRANGE
    virtual void SetPos(int barId, int pos) = 0;              // PBM_SETPOS
    virtual void SetStep(int barId, int step) = 0;            // PBM_SETSTEP
    virtual void StepIt(int barId) = 0;                       // PBM_STEPIT

    // A modal box with one OK button; returns once the user has closed it.
    virtual void ShowMessage(const char* text) = 0;

    virtual void EnableControl(int controlId, bool enable) = 0;
};

// A common-controls progress bar as a value: what PBM_* do to it. Shared by
// the terminal display and the test recorder so both move bars as Windows does.
struct ProgressBar {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    bool touched = false;

    void SetRange(int lo, int hi);
    void SetPos(int p);
    void SetStep(int s) {
        step = s;
        touched = true;
    }
    void StepIt();
};

}  // namespace platform

namespace platform {

// A dialog that shows nothing: for running steps where no one watches.
class NullDialog : public Dialog {
public:
    void AddLine(int, const char*) override {}
    void SetRange(int, int, int) override {}
    void SetPos(int, int) override {}
    void SetStep(int, int) override {}
    void StepIt(int) override {}
    void ShowMessage(const char*) override {}
    void EnableControl(int, bool) override {}
};

}  // namespace platform
