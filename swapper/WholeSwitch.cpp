#include "swapper/WholeSwitch.h"

#include <cstring>

#include "platform/files.h"
#include "installation/game_keys.h"
#include "installation/program_names.h"
#include "platform/whole_file.h"
#include "swapper/ActivateTheatre.h"
#include "swapper/Theatres.h"

namespace swapper {
namespace {

// Room to read a value back exactly as it was, whatever its length.
constexpr std::size_t kValueBytes = 32768;

// An invalid result has to be ruled out first: it is an error mark whose bits could otherwise be
// read as read-only.
bool IsReadOnly(uint32_t attributes) {
    return attributes != platform::kInvalidAttributes &&
           (attributes & platform::kAttrReadOnly) != 0;
}

// A read-only file must lose its attribute before another takes its place.
void ClearReadOnly(const std::string& path) {
    if (IsReadOnly(platform::GetAttributes(path.c_str())))
        platform::SetAttributes(path.c_str(), platform::kAttrNormal);
}

}  // namespace

WholeSwitch::WholeSwitch(platform::Dialog& dialog, const char* theatre, const TheatrePaths& paths,
                         std::size_t keyPosition)
    : dialog_(dialog), theatre_(theatre), paths_(paths), keyPosition_(keyPosition) {
    // Each value's message when its write fails, in the table's order.
    static constexpr const char* kTrouble[installation::kActiveValueCount] = {
        "Trouble -002", "Trouble -003", "Trouble -004", "Trouble -005"};
    const std::string name = theatre;
    for (std::size_t i = 0; i < installation::kActiveValueCount; ++i) {
        const installation::ActiveValue& value = installation::kActiveValues[i];
        values_.push_back(
            {value.name,
             installation::TheatreValueText(value.holds, paths.theatre, name, paths.mission),
             kTrouble[i],
             {}});
    }
}

// The copies not put in place go with their WholeFile objects.
WholeSwitch::~WholeSwitch() = default;

void WholeSwitch::CopyTrouble(std::size_t index, const std::string& why) {
    // Each path on a line of its own: a box that breaks lines at its width
    // would cut one at a backslash.
    dialog_.ShowMessage(("Trouble copying\n" + paths_.source[index] + "\nto\n" +
                         paths_.destination[index] + "\n" + why)
                            .c_str(),
                        platform::MessageKind::Error);
}

bool WholeSwitch::Prepare() {
    key_ = platform::RegistryKey(installation::kF18Key, platform::RegAccess::ReadWrite);
    if (!key_) {
        dialog_.ShowMessage(kNoRegistryMessage, platform::MessageKind::Error);
        return false;
    }
    if (!KeepValues()) return false;
    if (!ReadyWrapper()) return Refuse();
    for (std::size_t i = 0; i < kDataFileCount; ++i)
        if (!CopyDataFile(i)) return Refuse();
    return true;
}

bool WholeSwitch::KeepValues() {
    // A value that cannot be read back exactly could not be put back.
    for (Value& value : values_) {
        static char text[kValueBytes];
        platform::RegReadFailure failure = platform::RegReadFailure::None;
        if (platform::RegReadString(key_.get(), value.name, text, sizeof text, &failure)) {
            value.before = text;
        } else if (failure == platform::RegReadFailure::NotAnsi) {
            dialog_.ShowMessage(NotAnsiMessage(value.name).c_str(), platform::MessageKind::Error);
            return false;
        } else if (failure != platform::RegReadFailure::Missing) {
            dialog_.ShowMessage((std::string(kNotChanged) + "JF18's registry value \"" +
                                 value.name + "\" could not be read back to be kept.")
                                    .c_str(),
                                platform::MessageKind::Warning);
            return false;
        }
    }
    return true;
}

bool WholeSwitch::ReadyWrapper() {
    if (!ReadyForPatch(dialog_, paths_.wrapper.c_str(), &wrapperAttributes_)) return false;
    // Set before the block is read, so that Refuse restores the attribute if that read fails.
    wrapperReady_ = true;
    if (!ReadSideNameBlock(paths_.wrapper.c_str(), keyPosition_, sideNamesBefore_)) {
        dialog_.ShowMessage("Trouble opening wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    return true;
}

bool WholeSwitch::CopyDataFile(std::size_t i) {
    const char* source = paths_.source[i].c_str();
    const char* destination = paths_.destination[i].c_str();
    // Without the theatre's copy JF18 keeps the file it has; the caller
    // has the player's word for it, and says so once the switch is made.
    if (!platform::IsFile(source)) {
        dataFilesLeft_.push_back(i);
        return true;
    }
    DataFile file;
    file.index = i;
    // A link in a data file's place is replaced as a name: what it leads
    // to is neither read nor changed (its attributes are not the file's).
    file.attributes = platform::IsLink(destination) ? platform::kAttrNormal
                                                    : platform::GetAttributes(destination);
    const bool existing = file.attributes != platform::kInvalidAttributes;
    file.hadFile = existing;
    std::string why;
    if (existing && !platform::CanReplace(destination, &why)) {
        CopyTrouble(i, why);
        return false;
    }
    if (existing && (!file.kept.Begin(destination) || !file.kept.CopyFrom(destination))) {
        CopyTrouble(i, platform::LastErrorText());
        return false;
    }
    if (!file.incoming.Begin(destination) || !file.incoming.CopyFrom(source)) {
        CopyTrouble(i, platform::LastErrorText());
        return false;
    }
    files_.push_back(std::move(file));
    return true;
}

bool WholeSwitch::Refuse() {
    // wrapperAttributes_ holds the attributes from before ReadyForPatch cleared read-only; a file
    // that was not read-only needs nothing put back.
    if (wrapperReady_ && IsReadOnly(wrapperAttributes_))
        platform::SetAttributes(paths_.wrapper.c_str(), wrapperAttributes_);
    wrapperReady_ = false;
    dialog_.ShowMessage((std::string(kNotChanged) + "nothing of the switch to " + theatre_ +
                         " was written, and JF18 is as it was.")
                            .c_str(),
                        platform::MessageKind::Warning);
    return false;
}

bool WholeSwitch::Apply() {
    // Each failed write shows its message and the next is still tried, so
    // that the player learns of every value that cannot be written.
    bool all = true;
    for (Value& value : values_) {
        value.written = platform::RegWriteString(key_.get(), value.name, value.text.c_str());
        if (!value.written) {
            dialog_.ShowMessage(value.failure, platform::MessageKind::Error);
            all = false;
        }
    }
    if (!all) return PutBack();

    for (DataFile& file : files_) {
        const std::string& destination = paths_.destination[file.index];
        if (IsReadOnly(file.attributes)) {
            if (!platform::SetAttributes(destination.c_str(), platform::kAttrNormal)) {
                CopyTrouble(file.index, platform::LastErrorText());
                return PutBack();
            }
            file.attributesCleared = true;
        }
        if (!file.incoming.Commit(platform::Replace::Yes, platform::Durability::Flushed)) {
            CopyTrouble(file.index, platform::LastErrorText());
            return PutBack();
        }
        file.moved = true;
    }

    // Only a patch that reached its write may have changed the file: one
    // refused before it (the file held by another program) left it as it was.
    if (!WriteSideNames(dialog_, theatre_, paths_.wrapper.c_str(), keyPosition_, &wrapperWritten_))
        return PutBack();
    // Done: JF18's old files are not needed any more (the destructor removes them).
    return true;
}

bool WholeSwitch::PutBack() {
    std::vector<std::string> left;
    // Only bytes that changed are written back: a patch refused before its
    // write left the file as it was.
    SideNameTable now = {};
    const bool unchanged = ReadSideNameBlock(paths_.wrapper.c_str(), keyPosition_, now) &&
                           std::memcmp(now, sideNamesBefore_, sizeof now) == 0;
    if (wrapperWritten_ && !unchanged &&
        !PutBackSideNames(paths_.wrapper.c_str(), keyPosition_, sideNamesBefore_))
        left.push_back(paths_.wrapper);
    if (wrapperReady_ && IsReadOnly(wrapperAttributes_))
        platform::SetAttributes(paths_.wrapper.c_str(), wrapperAttributes_);

    for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
        const std::string& destination = paths_.destination[file->index];
        if (file->moved) {
            // The kept copy carries the old file's attributes back with it.
            ClearReadOnly(destination);
            const bool back = file->hadFile ? file->kept.Commit(platform::Replace::Yes,
                                                                platform::Durability::Flushed)
                                            : platform::RemoveFile(destination.c_str());
            if (!back) {
                // The only copy of JF18's file now: it stays.
                left.push_back(destination + "\n(JF18's own file is in\n" +
                               file->kept.TemporaryPath() + ")");
                file->kept.Keep();
            }
        } else if (file->attributesCleared) {
            platform::SetAttributes(destination.c_str(), file->attributes);
        }
    }

    for (auto value = values_.rbegin(); value != values_.rend(); ++value) {
        if (!value->written) continue;
        const bool back = value->before ? platform::RegWriteString(key_.get(), value->name,
                                                                   value->before->c_str())
                                        : platform::RegRemoveValue(key_.get(), value->name);
        if (!back) left.push_back(std::string("JF18's registry value \"") + value->name + "\"");
    }

    if (left.empty()) {
        dialog_.ShowMessage((std::string(kNotChanged) + "the switch to " + theatre_ +
                             " could not be completed, and what it had changed is back as it "
                             "was.")
                                .c_str(),
                            platform::MessageKind::Warning);
        return false;
    }
    // One line for each, a path at its start.
    std::string names;
    for (const std::string& name : left) names += name + "\n";
    dialog_.ShowMessage(
        ("JF18's theatre is only partly switched to " + std::string(theatre_) + ". Not put " +
         "back as " + (left.size() == 1 ? "it was" : "they were") + ":\n" + names + "Run " +
         installation::Programs().swapper + " again once the cause named before is mended.")
            .c_str(),
        platform::MessageKind::Error);
    return false;
}

}  // namespace swapper
