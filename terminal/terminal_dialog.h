// The dialog of the Linux programs: log lines to standard output, message
// boxes to standard error (each Windows path with its host path beside it), and, when standard
// error is a terminal that takes cursor movements (TERM set and not "dumb"), the progress bars
// drawn there and redrawn as they move, at most ten times a second, each on one line of the
// terminal's width (its own size, else $COLUMNS).
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/progress_bar.h"

namespace terminal {

class TerminalDialog : public platform::Dialog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `bars`: the bars to draw, in order, each with its label (none: nothing
    // is drawn). `clock` paces the redraws.
    explicit TerminalDialog(std::vector<std::pair<int, std::string>> bars = {}, FILE* log = stdout,
                            FILE* messages = stderr, Clock clock = std::chrono::steady_clock::now);
    ~TerminalDialog() override;

    void AddLine(int listId, const char* text) override;
    void SetRange(int barId, int low, int high) override;
    void SetPos(int barId, int pos) override;
    void SetStep(int barId, int step) override;
    void StepIt(int barId) override;
    void ShowMessage(const char* text, platform::MessageKind kind) override;
    void EnableControl(int, bool) override {}

    int MessageCount() const { return messages_; }
    // Log lines name host paths beside the Windows ones, as the messages do:
    // for a log that is no Windows program's, line for line (the undo's).
    void ShowHostPathsInLog() { hostPathsInLog_ = true; }
    // The errno of the first log line that could not be written, else 0. The
    // log stops there; the run goes on.
    int LogError() const { return logError_; }
    // Leaves the bars on screen as they stand now (a change not yet drawn is
    // drawn) and stops drawing.
    void Finish();

private:
    void BarChanged(int barId);
    std::string Render() const;
    void Erase();
    void Draw();

    std::vector<std::pair<int, std::string>> order_;
    std::map<int, platform::ProgressBar> bars_;
    FILE* log_;
    FILE* messageOut_;
    bool drawing_ = false;
    bool sameTerminal_ = false;
    bool hostPathsInLog_ = false;
    Clock clock_;
    std::chrono::steady_clock::time_point drawnAt_;
    int drawnLines_ = 0;
    std::string drawn_;
    int messages_ = 0;
    int logError_ = 0;
};

}  // namespace terminal
