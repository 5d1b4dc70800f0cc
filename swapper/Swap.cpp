#include "swapper/Swap.h"

#include <string>
#include <vector>

#include "installation/places.h"
#include "installation/run_lock.h"
#include "platform/files.h"
#include "platform/held_folders.h"
#include "platform/run_lock.h"
#include "swapper/ActivateTheatre.h"
#include "swapper/DataFiles.h"
#include "swapper/SideNames.h"
#include "swapper/Theatres.h"
#include "swapper/WholeSwitch.h"

namespace swapper {
namespace {

// The boxes and notes of a run, held back while it holds the run lock and
// shown in their order once it has let go: no box that waits for the player
// keeps another run of either program out.
class HeldBack : public platform::Dialog {
public:
    explicit HeldBack(platform::Dialog& shown) : shown_(shown) {}

    void AddLine(int listId, const char* text) override {
        held_.push_back({false, listId, text, platform::MessageKind::Information});
    }
    void ShowMessage(const char* text, platform::MessageKind kind) override {
        held_.push_back({true, 0, text, kind});
    }
    void SetRange(int barId, int low, int high) override { shown_.SetRange(barId, low, high); }
    void SetPos(int barId, int pos) override { shown_.SetPos(barId, pos); }
    void SetStep(int barId, int step) override { shown_.SetStep(barId, step); }
    void StepIt(int barId) override { shown_.StepIt(barId); }
    void EnableControl(int controlId, bool enable) override {
        shown_.EnableControl(controlId, enable);
    }

    void Show() {
        for (const Held& held : held_) {
            if (held.box)
                shown_.ShowMessage(held.text.c_str(), held.kind);
            else
                shown_.AddLine(held.listId, held.text.c_str());
        }
        held_.clear();
    }

private:
    struct Held {
        bool box;
        int listId;
        std::string text;
        platform::MessageKind kind;
    };
    platform::Dialog& shown_;
    std::vector<Held> held_;
};

// Everything of the switch that runs while the lock is held. The data files
// are looked for again: one gone since the player was asked is not taken as
// agreed to.
void SwitchLocked(platform::Dialog& dialog, const char* theatre, const TheatrePaths& paths,
                  bool locked, const std::vector<std::size_t>& allowed) {
    if (locked) platform::RemoveTemporaryFiles(paths.data.c_str());
    std::size_t keyPosition = 0;
    if (!CheckSwitch(dialog, theatre, paths)) return;
    const std::vector<std::size_t> missing = MissingDataFiles(paths);
    if (!AllAllowed(missing, allowed)) {
        dialog.ShowMessage(
            (std::string(kNotChanged) + "a data file went missing while the switch waited.\n" +
             MissingDataFilesMessage(theatre, paths, missing))
                .c_str(),
            platform::MessageKind::Warning);
        return;
    }
    if (!FindSideNames(dialog, paths.wrapper.c_str(), &keyPosition)) return;
    WholeSwitch change(dialog, theatre, paths, keyPosition);
    if (!change.Prepare() || !change.Apply()) return;
    if (!change.DataFilesLeft().empty())
        for (const std::string& line :
             SwitchedWithoutDataFilesMessage(theatre, paths, change.DataFilesLeft()))
            dialog.AddLine(kNoteListId, line.c_str());
}

// Whether to go on without the data files `missing`: asked of the front end,
// or refused with the warning when there is none to ask.
bool Agreed(platform::Dialog& dialog, const char* theatre, const TheatrePaths& paths,
            const std::vector<std::size_t>& missing, const WithoutDataFiles& withoutDataFiles) {
    const std::string warning = MissingDataFilesMessage(theatre, paths, missing);
    if (withoutDataFiles) return withoutDataFiles(warning);
    dialog.ShowMessage((warning + "\nJF18's theatre was not changed.").c_str(),
                       platform::MessageKind::Warning);
    return false;
}

}  // namespace

void SwapTheatre(platform::Dialog& dialog, const char* theatre,
                 const WithoutDataFiles& withoutDataFiles) {
    TheatrePaths paths;
    if (!ComposeSwitch(dialog, theatre, &paths)) return;
    // Asked before the lock is taken: no box that waits for the player holds
    // it. Only of a theatre the switch would take: what refuses it is said first.
    const std::vector<std::size_t> missing = MissingDataFiles(paths);
    if (!missing.empty() && (!CheckSwitch(dialog, theatre, paths) ||
                             !Agreed(dialog, theatre, paths, missing, withoutDataFiles)))
        return;
    // The JF18 folder held, and its data folder when it is one: every file
    // the switch writes is reached from them without following a link, so a
    // folder swapped for a link after the checks leads nowhere. (A data
    // folder that is a link already is refused by the checks, naming it.)
    platform::HeldFolders heldFolders;
    const installation::Places places = installation::PlacesOf(paths.install);
    if (platform::IsFolder(places.install.c_str())) {
        std::string why;
        const bool held =
            platform::HoldFolder(places.install.c_str(), &why) &&
            (!platform::IsFolder(places.data.c_str()) || platform::IsLink(places.data.c_str()) ||
             platform::HoldFolder(places.data.c_str(), &why));
        if (!held) {
            dialog.ShowMessage(
                (std::string(kNotChangedBefore) + "\n" + installation::PathOnItsOwnLine(why) +
                 ". The swapper changes files only in JF18's own folders.")
                    .c_str(),
                platform::MessageKind::Warning);
            return;
        }
    }
    // No other run of either program changes the installation meanwhile. A
    // missing installation folder is left to the checks, which name it.
    platform::RunLock lock;
    const platform::RunLock::Result locked =
        lock.Acquire(paths.install.c_str(), installation::kRunLockName);
    if (locked == platform::RunLock::Result::Busy || locked == platform::RunLock::Result::Failed) {
        dialog.ShowMessage(installation::RunLockMessage(locked, paths.install.c_str()).c_str(),
                           platform::MessageKind::Warning);
        return;
    }
    HeldBack held(dialog);
    SwitchLocked(held, theatre, paths, lock.Held(), missing);
    lock.Release();
    held.Show();
}

void RunSwap(platform::Dialog& dialog, const WithoutDataFiles& withoutDataFiles) {
    SwapTheatre(dialog, SelectedTheatre, withoutDataFiles);
}

}  // namespace swapper
