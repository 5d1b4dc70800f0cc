// A Dialog for tests: keeps every line, bar operation and message box in order
// and the resulting state of each bar and control. Header only, so that the
// fuzzers can use it without the test support library.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "converter/framework/resource.h"
#include "platform/dialog.h"
#include "platform/progress_bar.h"

namespace testsupport {

class RecordingDialog : public platform::Dialog {
public:
    enum class Kind { Line, Range, Pos, Step, StepIt, Message, Enable };
    struct Event {
        Kind kind;
        int id;
        int a;
        int b;
        std::string text;
    };

    void AddLine(int listId, const char* text) override {
        events.push_back({Kind::Line, listId, 0, 0, text});
    }
    void SetRange(int barId, int low, int high) override {
        events.push_back({Kind::Range, barId, low, high, {}});
        bars_[barId].SetRange(low, high);
    }
    void SetPos(int barId, int pos) override {
        events.push_back({Kind::Pos, barId, pos, 0, {}});
        bars_[barId].SetPos(pos);
    }
    void SetStep(int barId, int step) override {
        events.push_back({Kind::Step, barId, step, 0, {}});
        bars_[barId].SetStep(step);
    }
    void StepIt(int barId) override {
        events.push_back({Kind::StepIt, barId, 0, 0, {}});
        bars_[barId].StepIt();
    }
    void ShowMessage(const char* text, platform::MessageKind kind) override {
        if (onMessage) onMessage(text);
        events.push_back({Kind::Message, 0, static_cast<int>(kind), 0, text});
    }
    void EnableControl(int controlId, bool enable) override {
        events.push_back({Kind::Enable, controlId, enable ? 1 : 0, 0, {}});
        enabled_[controlId] = enable;
    }

    // The lines of one list, by default the converter's log.
    std::vector<std::string> Lines(int listId = IDC_LOG) const {
        std::vector<std::string> lines;
        for (const Event& e : events)
            if (e.kind == Kind::Line && e.id == listId) lines.push_back(e.text);
        return lines;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const Event& e : events)
            if (e.kind == Kind::Message) texts.push_back(e.text);
        return texts;
    }
    std::vector<platform::MessageKind> MessageKinds() const {
        std::vector<platform::MessageKind> kinds;
        for (const Event& e : events)
            if (e.kind == Kind::Message) kinds.push_back(static_cast<platform::MessageKind>(e.a));
        return kinds;
    }

    // The bar as the operations left it; an untouched bar has touched == false.
    platform::ProgressBar Bar(int barId) const {
        auto it = bars_.find(barId);
        return it == bars_.end() ? platform::ProgressBar{} : it->second;
    }

    // Controls start enabled.
    bool Enabled(int controlId) const {
        auto it = enabled_.find(controlId);
        return it == enabled_.end() || it->second;
    }

    // The events that touched one bar, in order.
    std::vector<Event> BarEvents(int barId) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.id == barId && e.kind != Kind::Line && e.kind != Kind::Message &&
                e.kind != Kind::Enable)
                out.push_back(e);
        return out;
    }

    std::vector<Event> events;

    // Called as each message box opens, while the code under test waits for
    // it: a test looks at what that code holds at that moment.
    std::function<void(const char*)> onMessage;

private:
    std::map<int, platform::ProgressBar> bars_;
    std::map<int, bool> enabled_;
};

}  // namespace testsupport
