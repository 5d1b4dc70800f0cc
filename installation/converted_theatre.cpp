/*
 * Judges whether the converted theatre on disk can be switched to, by holding the backup's record
 * against the files themselves. The record comes first: when it cannot be read, or tells of an
 * unfinished conversion or an undo, the check ends before a theatre file is fingerprinted.
 * Otherwise the expected files are gathered, those present are fingerprinted in one call, and the
 * findings are sorted into broken, lacking and changed. Of these three only broken stops a switch.
 * ConversionComplete reduces the result to yes or no with a reason, and repeats the whole check on
 * each call.
 */
#include "installation/converted_theatre.h"

#include <cstdint>

#include "installation/backup_record.h"
#include "installation/fingerprint.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace installation {
namespace {

// The file of JF18's own theatre that the output `name` is copied from, when
// it is a copy of one ("" otherwise).
std::string OwnSource(const std::string& name) {
    for (const char* palette : kPalettes)
        if (SameName(name, palette)) return name;
    // The one copy that changes its name on the way: the source bears the own theatre's name, not
    // the new one's.
    if (SameName(name, std::string(kTheatre) + ".fam")) return std::string(kOwnTheatre) + ".fam";
    return "";
}

struct Looked {
    std::string relative;  // to the installation folder
    std::string name;      // as the messages name it
    // Points into the BackupRecord being checked, so that record must outlive the list and its
    // vectors must not change meanwhile. Null for an output the record has no entry for.
    const Fingerprint* marked;
    bool output;
};

}  // namespace

// Files in `lacking` or `changed` do not count against switching.
bool TheatreCheck::Switchable() const {
    return (made == Made::Finished || made == Made::Elsewhere) && broken.empty() &&
           !recordUnreadable;
}

std::string TheatreCheck::Why() const {
    // Asked first because the check returns before it sets `made` when the record is unreadable.
    if (recordUnreadable) return "the backup's record cannot be read";
    switch (made) {
    case Made::Nothing:
        return left.empty() ? "not converted"
                            : "not converted; the undo left files the player changed";
    case Made::Unfinished:
        return "the conversion did not finish";
    case Made::Undoing:
        return "an undo did not finish";
    case Made::Finished:
    case Made::Elsewhere:
        break;
    }
    // Only the first finding is told; empty when nothing is broken.
    return broken.empty() ? std::string() : broken.front();
}

TheatreCheck CheckConvertedTheatre(const char* installFolder) {
    TheatreCheck check;
    const std::string install = installFolder;
    const std::string theatre = install + kTheatre + "\\";
    const std::string own = install + kOwnTheatre + "\\";
    BackupRecord record;
    const RecordRead read = ReadRecordOf(theatre.c_str(), &record);
    if (read == RecordRead::Unreadable || read == RecordRead::TooLarge) {
        check.recordUnreadable = true;
        return check;
    }
    // Done before the states are told apart, so that Why() can mention these files for a theatre
    // that is not converted.
    for (const RecordEntry& entry : record.left) check.left.push_back(entry.path);

    const std::vector<std::string> outputs = TheatreOutputs();
    if (read == RecordRead::None || record.undone) {
        bool any = false;
        // One output is enough to count as a conversion without a record; the others, if missing,
        // are then reported below. After an undo the outputs prove nothing, since they may be
        // files the player changed.
        for (const std::string& name : outputs)
            any = any || platform::Exists((theatre + name).c_str());
        check.made = any && read == RecordRead::None ? TheatreCheck::Made::Elsewhere
                                                     : TheatreCheck::Made::Nothing;
        if (check.made == TheatreCheck::Made::Nothing) return check;
    } else if (record.undoing) {
        check.made = TheatreCheck::Made::Undoing;
        return check;
    } else if (!record.complete) {
        check.made = TheatreCheck::Made::Unfinished;
        return check;
    } else {
        check.made = TheatreCheck::Made::Finished;
    }

    // The swapper points JF18's mission value at the theatre's mission
    // folder: a theatre without one is not whole.
    if (!platform::IsFolder((install + kMissionFolder + "\\").c_str()))
        check.broken.push_back(std::string(kMissionFolder) + " is missing");
    // Every file the conversion made or put in place, read at once.
    std::vector<Looked> looked;
    for (const std::string& name : outputs) {
        const std::string relative = std::string(kTheatre) + "\\" + name;
        const RecordEntry* mark = BackupRecord::Find(record.outputs, relative);
        looked.push_back({relative, name, mark != nullptr ? &mark->file : nullptr, true});
    }
    if (check.made == TheatreCheck::Made::Finished) {
        for (const RecordEntry& entry : record.created)
            looked.push_back({entry.path, entry.path, &entry.file, false});
        // The kept name equals the bare file name only for files outside the theatre. `placed` is
        // compared, as `file` describes the kept copy, not what lies there now.
        for (const RecordEntry& entry : record.kept)  // (the theatre's own: outputs above)
            if (KeptCopyName(entry.path) == FileNameOf(entry.path))
                looked.push_back({entry.path, entry.path, &entry.placed, false});
        for (const RecordEntry& entry : record.copied)
            looked.push_back({entry.path, entry.path, &entry.file, false});
    }
    std::vector<std::string> paths;
    // Runs parallel to `paths`: if the second of three files is missing, it holds 0 and 2, and
    // found[1] belongs to looked[2].
    std::vector<std::size_t> read_;
    for (std::size_t i = 0; i < looked.size(); ++i) {
        const std::string path = install + looked[i].relative;
        if (path.size() >= platform::kPathSize) {
            check.broken.push_back(looked[i].name + "'s path is too long");
            continue;
        }
        if (!platform::IsFile(path.c_str())) {
            const std::string source = looked[i].output ? OwnSource(looked[i].name) : "";
            // JF18's own theatre lacks the source too, so there was nothing to copy: noted, but
            // not broken.
            if (!source.empty() && !platform::Exists((own + source).c_str()))
                check.lacking.push_back(looked[i].name);
            else
                check.broken.push_back(looked[i].name + " is missing");
            continue;
        }
        paths.push_back(path);
        read_.push_back(i);
    }
    const std::vector<Fingerprint> found = FingerprintFiles(paths);
    for (std::size_t k = 0; k < read_.size(); ++k) {
        const Looked& l = looked[read_[k]];
        const Fingerprint& f = found[k];
        if (!f.Known()) {
            check.broken.push_back(l.name + " cannot be read");
            continue;
        }
        // Negative means no size to hold the file to. With a fixed size of 100, 60 bytes is cut
        // short and 140 is the wrong size.
        const int64_t fixed = l.output ? FixedOutputSize(l.name) : -1;
        if (fixed >= 0 && f.size < fixed) {
            check.broken.push_back(l.name + " is cut short");
            continue;
        }
        if (fixed >= 0 && f.size != fixed) {
            check.broken.push_back(l.name + " is not of the size its format fixes");
            continue;
        }
        // An entry without a known fingerprint cannot vouch for its file, so it counts as changed.
        if (check.made == TheatreCheck::Made::Finished &&
            (l.marked == nullptr || !l.marked->Known() || *l.marked != f))
            check.changed.push_back(l.name);
    }
    return check;
}

bool ConversionComplete(const char* installFolder, std::string* why) {
    const TheatreCheck check = CheckConvertedTheatre(installFolder);
    if (why != nullptr) *why = check.Switchable() ? std::string() : check.Why();
    return check.Switchable();
}

}  // namespace installation
