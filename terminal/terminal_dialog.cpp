#include "terminal/terminal_dialog.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/ansi_text.h"
#include "terminal/host_paths.h"

namespace terminal {
namespace {
// The widest bar; a narrower terminal gets a shorter one.
constexpr int kBarWidth = 40;
// What a bar's line holds besides the bar: "%7s [" and "] 100%".
constexpr int kBarFrame = 7 + 2 + 2 + 4;
// Ten redraws a second look smooth; Step 7 alone moves its bar 1,600 times.
constexpr std::chrono::milliseconds kRedrawInterval(100);

// Cursor movements mean nothing to a terminal that says it is dumb (an
// editor's shell buffer, say), nor to one that says nothing.
bool TakesCursorMovements(FILE* f) {
    const char* term = std::getenv("TERM");
    return ::isatty(::fileno(f)) && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

// The terminal's width in columns: its own size, else $COLUMNS as a shell
// sets it, else 0 (not known).
int TerminalColumns(FILE* f) {
    struct winsize size = {};
    if (::ioctl(::fileno(f), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    const char* columns = std::getenv("COLUMNS");
    if (columns == nullptr) return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(columns, &end, 10);
    return errno == 0 && end != columns && *end == '\0' && n > 0 && n <= 10000 ? static_cast<int>(n)
                                                                               : 0;
}

bool SameFile(FILE* a, FILE* b) {
    struct stat sa, sb;
    return ::fstat(::fileno(a), &sa) == 0 && ::fstat(::fileno(b), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
}  // namespace

TerminalDialog::TerminalDialog(std::vector<std::pair<int, std::string>> bars, FILE* log,
                               FILE* messages, Clock clock)
    : order_(std::move(bars)), log_(log), messageOut_(messages), clock_(std::move(clock)) {
    drawing_ = !order_.empty() && TakesCursorMovements(messageOut_);
    sameTerminal_ = drawing_ && ::isatty(::fileno(log_)) && SameFile(log_, messageOut_);
    for (const auto& bar : order_) bars_[bar.first] = platform::ProgressBar{};
    if (drawing_) Draw();
}

TerminalDialog::~TerminalDialog() { Finish(); }

void TerminalDialog::Finish() {
    if (drawing_ && Render() != drawn_) {
        Erase();
        Draw();
    }
    if (drawing_) std::fflush(messageOut_);
    drawing_ = false;
}

std::string TerminalDialog::Render() const {
    // Each bar on one line of the terminal as wide as it is now: a line as
    // wide as the terminal would wrap on some, so one column stays free.
    const int columns = TerminalColumns(messageOut_);
    const int width =
        columns > 0 ? std::max(0, std::min(kBarWidth, columns - 1 - kBarFrame)) : kBarWidth;
    std::string out;
    for (const auto& [id, label] : order_) {
        const platform::ProgressBar& bar = bars_.at(id);
        const int span = bar.high - bar.low;
        int filled = 0;
        if (bar.touched && span > 0)
            filled = static_cast<int>((bar.pos - bar.low) * 1LL * width / span);
        char percent[16];
        if (bar.touched && span > 0)
            std::snprintf(percent, sizeof percent, "%3d%%",
                          static_cast<int>((bar.pos - bar.low) * 100LL / span));
        else
            std::snprintf(percent, sizeof percent, "    ");
        char text[128];
        std::snprintf(text, sizeof text, "%7s [%s%s] %s", label.c_str(),
                      std::string(filled, '#').c_str(), std::string(width - filled, '.').c_str(),
                      percent);
        std::string line = text;
        // Narrower still than the label and the percentage: cut, not wrapped.
        if (columns > 0 && static_cast<int>(line.size()) > columns - 1)
            line.resize(std::max(0, columns - 1));
        out += line + "\n";
    }
    return out;
}

void TerminalDialog::Erase() {
    if (drawnLines_ > 0) std::fprintf(messageOut_, "\x1b[%dF\x1b[J", drawnLines_);
    drawnLines_ = 0;
}

void TerminalDialog::Draw() {
    drawn_ = Render();
    std::fputs(drawn_.c_str(), messageOut_);
    drawnLines_ = static_cast<int>(order_.size());
    drawnAt_ = clock_();
    std::fflush(messageOut_);
}

void TerminalDialog::BarChanged(int barId) {
    if (!drawing_ || bars_.find(barId) == bars_.end()) return;
    // Redraw only when what is shown changes, and not more often than ten
    // times a second, except for a bar that has just filled: a step's end is
    // shown even when the next step runs long before moving its bar.
    const platform::ProgressBar& bar = bars_[barId];
    const bool filled = bar.touched && bar.high > bar.low && bar.pos >= bar.high;
    if ((!filled && clock_() - drawnAt_ < kRedrawInterval) || Render() == drawn_) return;
    Erase();
    Draw();
}

void TerminalDialog::AddLine(int, const char* text) {
    if (logError_ != 0) return;
    if (sameTerminal_) Erase();
    errno = 0;
    // A log that goes with the messages (quintrel's notes), or the undo's,
    // names host paths as they do; the converter's log stays the Windows
    // program's, line for line.
    const std::string line = log_ == messageOut_ || hostPathsInLog_
                                 ? WithHostPaths(text, PrefixLookup())
                                 : platform::posix::AnsiForTerminal(text);
    if (std::fprintf(log_, "%s\n", line.c_str()) < 0 || std::fflush(log_) != 0)
        logError_ = errno != 0 ? errno : EIO;
    if (sameTerminal_) Draw();
}

void TerminalDialog::SetRange(int barId, int low, int high) {
    bars_[barId].SetRange(low, high);
    BarChanged(barId);
}
void TerminalDialog::SetPos(int barId, int pos) {
    bars_[barId].SetPos(pos);
    BarChanged(barId);
}
void TerminalDialog::SetStep(int barId, int step) { bars_[barId].SetStep(step); }
void TerminalDialog::StepIt(int barId) {
    bars_[barId].StepIt();
    BarChanged(barId);
}

void TerminalDialog::ShowMessage(const char* text, platform::MessageKind) {
    ++messages_;
    if (drawing_) Erase();
    std::fprintf(messageOut_, "%s\n", WithHostPaths(text, PrefixLookup()).c_str());
    std::fflush(messageOut_);
    if (drawing_) Draw();
}

}  // namespace terminal
