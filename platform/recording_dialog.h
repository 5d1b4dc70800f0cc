// A Dialog for tests: keeps every line, bar operation and message box in order
// and the resulting state of each bar and control.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace platform {

class RecordingDialog : public Dialog {
public:
    enum class Kind { Line, Range, Pos, Step, StepIt, Message, Enable };
    struct Event {
        Kind kind;
        int id;
        int a;
        int b;
        std::string text;
    };

    void AddLine(int listId, const char* text) override;
    void SetRange(int barId, int low, int high) override;
    void SetPos(int barId, int pos) override;
    void SetStep(int barId, int step) override;
    void StepIt(int barId) override;
    void ShowMessage(const char* text) override;
    void EnableControl(int controlId, bool enable) override;

    std::vector<std::string> Lines(int listId = 1014) const;
    std::vector<std::string> Messages() const;
    // The bar as the operations left it; an untouched bar has touched == false.
    ProgressBar Bar(int barId) const;
    // Controls start enabled.
    bool Enabled(int controlId) const;
    // The events that touched one bar, in order.
    std::vector<Event> BarEvents(int barId) const;

    std::vector<Event> events;

private:
    std::map<int, ProgressBar> bars_;
    std::map<int, bool> enabled_;
};

}  // namespace platform
