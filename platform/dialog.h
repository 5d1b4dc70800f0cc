// The window a step reports to: a log list, progress bars, message boxes and
// buttons. The Win32 dialog, the terminal and the test recorder implement it.
#pragma once

#include <cstdint>

namespace platform {

// What a message box tells, and so the icon it shows.
enum class MessageKind {
    Information,  // a run's outcome, what to do next
    Warning,      // nothing was changed, or something was left that the player should know of
    Error,        // a run failed
};

class Dialog {
public:
    virtual ~Dialog() = default;

    // Appends one line to list `listId` and scrolls the list so that its
    // newest lines are in view, shown at once.
    virtual void AddLine(int listId, const char* text) = 0;

    // The four progress-bar operations the steps use, with the meaning
    // ProgressBar (platform/progress_bar.h) gives them.
    virtual void SetRange(int barId, int low, int high) = 0;
    virtual void SetPos(int barId, int pos) = 0;
    virtual void SetStep(int barId, int step) = 0;
    virtual void StepIt(int barId) = 0;

    // A modal box with one OK button and the icon of `kind`; returns once
    // the user has closed it.
    virtual void ShowMessage(const char* text, MessageKind kind = MessageKind::Information) = 0;

    virtual void EnableControl(int controlId, bool enable) = 0;
};

// A dialog that shows nothing: for running steps where no one watches.
class NullDialog : public Dialog {
public:
    void AddLine(int, const char*) override {}
    void SetRange(int, int, int) override {}
    void SetPos(int, int) override {}
    void SetStep(int, int) override {}
    void StepIt(int) override {}
    void ShowMessage(const char*, MessageKind) override {}
    void EnableControl(int, bool) override {}
};

}  // namespace platform
