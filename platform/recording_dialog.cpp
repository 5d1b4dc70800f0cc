/*
 * Logs each dialog call as an Event and, for bars and controls, also applies it to a state kept by
 * id, so that a test can check the order of calls or their outcome. The queries filter the log or
 * look up that state and change neither.
 */
#include "platform/recording_dialog.h"

namespace platform {

void RecordingDialog::AddLine(int listId, const char* text) {
    events.push_back({Kind::Line, listId, 0, 0, text});
}
void RecordingDialog::SetRange(int barId, int low, int high) {
    events.push_back({Kind::Range, barId, low, high, {}});
    bars_[barId].SetRange(low, high);
}
void RecordingDialog::SetPos(int barId, int pos) {
    // The log keeps the argument as given, the bar the clamped one: 150 on a new bar is logged as
    // 150 but leaves `pos` at 100.
    events.push_back({Kind::Pos, barId, pos, 0, {}});
    bars_[barId].SetPos(pos);
}
void RecordingDialog::SetStep(int barId, int step) {
    events.push_back({Kind::Step, barId, step, 0, {}});
    bars_[barId].SetStep(step);
}
void RecordingDialog::StepIt(int barId) {
    events.push_back({Kind::StepIt, barId, 0, 0, {}});
    bars_[barId].StepIt();
}
void RecordingDialog::ShowMessage(const char* text) {
    events.push_back({Kind::Message, 0, 0, 0, text});
}
void RecordingDialog::EnableControl(int controlId, bool enable) {
    events.push_back({Kind::Enable, controlId, enable ? 1 : 0, 0, {}});
    enabled_[controlId] = enable;
}

std::vector<std::string> RecordingDialog::Lines(int listId) const {
    std::vector<std::string> lines;
    for (const Event& e : events)
        if (e.kind == Kind::Line && e.id == listId) lines.push_back(e.text);
    return lines;
}

std::vector<std::string> RecordingDialog::Messages() const {
    std::vector<std::string> texts;
    for (const Event& e : events)
        if (e.kind == Kind::Message) texts.push_back(e.text);
    return texts;
}

ProgressBar RecordingDialog::Bar(int barId) const {
    // Looked up with find, since operator[] would add a bar and cannot be used in a const method.
    auto it = bars_.find(barId);
    return it == bars_.end() ? ProgressBar{} : it->second;
}

bool RecordingDialog::Enabled(int controlId) const {
    auto it = enabled_.find(controlId);
    return it == enabled_.end() || it->second;
}

// Filters by kind as well as id, because lists and controls share the id field: an Enable event
// for the same number is not a bar event.
std::vector<RecordingDialog::Event> RecordingDialog::BarEvents(int barId) const {
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.id == barId && e.kind != Kind::Line && e.kind != Kind::Message &&
            e.kind != Kind::Enable)
            out.push_back(e);
    return out;
}

}  // namespace platform
