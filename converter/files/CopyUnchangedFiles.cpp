#include <cstring>
#include <string>
#include <vector>

#include "converter/files/FilesSteps.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/install/RegistryInfo.h"
#include "converter/undo/Backup.h"
#include "installation/backup_record.h"
#include "installation/fingerprint.h"
#include "installation/install_folder.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace {

// One copy of the step. A source that is not there as a file is skipped on
// purpose (an object file JF15 lacks, a palette JF18 lacks: the step that
// needs it says so); any other copy that cannot be made is logged, and
// fails the step once the others are made.
class Copier {
public:
    explicit Copier(const StepContext& context) : context_(context) {}

    void Copy(std::initializer_list<const char*> source,
              std::initializer_list<const char*> destination, bool failIfExists) {
        char from[platform::kPathSize];
        char to[platform::kPathSize];
        const bool fromFits = platform::JoinPath(from, source);
        if (fromFits && !platform::IsFile(from)) return;
        if (!fromFits || !platform::JoinPath(to, destination)) {
            std::string whole;
            for (const char* part : destination) whole += part;
            TooLong(whole.substr(whole.rfind('\\') + 1).c_str());
            return;
        }
        // A plug-in the new theatre has already keeps its contents.
        if (failIfExists && platform::Exists(to)) return;
        Put(from, to, failIfExists, nullptr);
    }

    // The copy of a source found a file already, whose bytes are `placed`.
    void CopyKnown(const char* from, const char* to, const installation::Fingerprint& placed) {
        Put(from, to, false, &placed);
    }

    void Trouble(const char* from, const char* to, const char* why) {
        STEP_LOG(context_, "  Trouble copying %s to %s: %s", from, to, why);
        failed_ = true;
    }
    void TooLong(const char* name) {
        STEP_LOG(context_, "  Trouble copying %s: path too long", name);
        failed_ = true;
    }

    bool Failed() const { return failed_; }
    const StepContext& Context() const { return context_; }
    // The destinations that hold what their copy was to make.
    const std::vector<std::string>& Made() const { return made_; }

private:
    // A destination that holds the source's bytes already (a read-only copy
    // of an earlier run, say) is what the copy was to make.
    void Put(const char* from, const char* to, bool failIfExists,
             const installation::Fingerprint* placed) {
        if (!platform::CopyFileUnflushed(from, to, failIfExists)) {
            const std::string reason = platform::LastErrorText();
            installation::Fingerprint source;
            if (placed != nullptr)
                source = *placed;
            else if (!installation::FingerprintFile(from, &source))
                return Trouble(from, to, reason.c_str());
            if (!installation::FileMatches(to, source)) return Trouble(from, to, reason.c_str());
        }
        made_.push_back(to);
    }

    const StepContext& context_;
    bool failed_ = false;
    std::vector<std::string> made_;
};

// Every entry the search yields but ".", ".." and sub-directories, which are
// no files, is copied; existing files in the new theatre's plugin directory
// are kept.
void CopyPlugins(Copier& copier, const char* newWorldPath) {
    const RegistryInfoData& info = RegistryInfo;
    char pattern[platform::kPathSize];
    if (!platform::JoinPath(pattern, {info.F18WorldPath, "plugin\\*.*"})) {
        copier.TooLong("plugin\\*.*");
        return;
    }
    std::string name;
    platform::FindHandle* search = platform::FindFirst(pattern, &name);
    if (search == nullptr) return;
    do {
        if (name == "." || name == "..") continue;
        copier.Copy({info.F18WorldPath, "plugin\\", name.c_str()},
                    {newWorldPath, "plugin\\", name.c_str()}, true);
    } while (platform::FindNext(search, &name));
    platform::FindEnd(search);
}

// True, after a detail line, when a copy of the step would go onto its own
// source: a theatre folder that is another's, or a link between them.
bool CopiesOntoItsSource(const StepContext& context, const char* newWorldPath,
                         const char* theatreName, bool pluginsAndObjects) {
    const RegistryInfoData& info = RegistryInfo;
    // Each side in up to three parts, as the copies compose them.
    struct Pair {
        const char* source[3];
        const char* destination[3];
    };
    std::vector<Pair> pairs = {
        {{info.F15WorldPath, info.F15Name, ".til"}, {newWorldPath, theatreName, ".til"}},
        {{info.F18WorldPath, info.F18Name, ".fam"}, {newWorldPath, theatreName, ".fam"}}};
    for (const char* palette : installation::kPalettes)
        pairs.push_back({{info.F18WorldPath, palette, ""}, {newWorldPath, palette, ""}});
    if (pluginsAndObjects) {
        pairs.push_back({{info.F18WorldPath, "plugin\\", ""}, {newWorldPath, "plugin\\", ""}});
        pairs.push_back(
            {{info.F15WorldPath, "objects\\", ""}, {info.F18WorldPath, "objects\\", ""}});
    }
    for (const Pair& pair : pairs) {
        char from[platform::kPathSize];
        char to[platform::kPathSize];
        const char* const* s = pair.source;
        const char* const* d = pair.destination;
        if (platform::JoinPath(from, {s[0], s[1], s[2]}) &&
            platform::JoinPath(to, {d[0], d[1], d[2]}) && IsItsOwnInput(context, to, from))
            return true;
    }
    return false;
}

// True, after a detail line, when JF18's objects folder or the theatre's
// backup folder, which the step writes into, leads out of the JF18 folder:
// the object files and the originals kept would land among someone else's.
// (The theatre and plug-in folders were checked at Step 2.)
bool WritesThroughALink(const StepContext& context, const char* newWorldPath) {
    char objects[platform::kPathSize], backup[platform::kPathSize];
    const bool composed = platform::JoinPath(objects, {RegistryInfo.F18WorldPath, "objects\\"}) &&
                          installation::BackupFolderOf(newWorldPath, backup);
    if (!composed) return false;  // each copy reports its path as too long
    for (const char* folder : {objects, backup}) {
        // Every folder from JF18's down to it, where it lies in JF18's.
        const bool inside = !installation::RelativeTo(RegistryInfo.F18Path, folder).empty();
        if (platform::IsLink(folder) ||
            (inside && !platform::ReachedWithoutLinks(RegistryInfo.F18Path, folder))) {
            STEP_LOG(context, "  %s is a link; the converter writes only into JF18's own folders",
                     folder);
            return true;
        }
    }
    return false;
}

// The plug-ins into the new theatre and the object files into JF18's
// objects folder. What is copied outside the new theatre can be given back:
// the originals are kept and the new files recorded before any copy.
// False, after a detail line, when the record could not be written first:
// then neither a plug-in nor an object file is copied.
bool CopyPluginsAndObjects(Copier& copier, const char* newWorldPath) {
    const RegistryInfoData& info = RegistryInfo;
    const StepContext& context = copier.Context();
    char install[platform::kPathSize], pluginsFrom[platform::kPathSize],
        pluginsTo[platform::kPathSize], objectsFrom[platform::kPathSize],
        objectsTo[platform::kPathSize];
    installation::InstallFolderFromWorldPath(info.F18WorldPath, install);
    platform::JoinPath(pluginsFrom, {info.F18WorldPath, "plugin\\"});
    platform::JoinPath(pluginsTo, {newWorldPath, "plugin\\"});
    platform::JoinPath(objectsFrom, {info.F15WorldPath, "objects\\"});
    platform::JoinPath(objectsTo, {info.F18WorldPath, "objects\\"});
    const undo::CopyPlan plan =
        undo::PrepareCopies(install, newWorldPath, pluginsFrom, pluginsTo, objectsFrom, objectsTo,
                            ObjectFileNames, ObjectFileCount);
    if (!plan.refused.empty()) {
        STEP_LOG(context, "  Nothing copied into %s or %s: %s", pluginsTo, objectsTo,
                 plan.refused.c_str());
        return false;
    }
    CopyPlugins(copier, newWorldPath);
    context.StepIt();
    for (int32_t i = 0; i < ObjectFileCount; ++i) {
        const char* name = ObjectFileNames[i];
        const undo::ObjectCopy& copy = plan.objects[i];
        char from[platform::kPathSize], to[platform::kPathSize];
        const bool fits = platform::JoinPath(from, {info.F15WorldPath, "objects\\", name}) &&
                          platform::JoinPath(to, {info.F18WorldPath, "objects\\", name});
        if (copy.refused.empty() && fits && copy.placed.Known())
            copier.CopyKnown(from, to, copy.placed);
        else if (copy.refused.empty())
            copier.Copy({info.F15WorldPath, "objects\\", name},
                        {info.F18WorldPath, "objects\\", name}, false);
        else if (fits)
            copier.Trouble(from, to, copy.refused.c_str());
        else
            copier.TooLong(name);
        context.StepIt();
    }
    // The record names only what the copies made.
    undo::ForgetFailedCopies(install, newWorldPath, plan, copier.Made());
    return true;
}

}  // namespace

int32_t CopyUnchangedFiles(const StepContext& context, const char* newWorldPath,
                           const char* theatreName, int32_t copyPluginsAndObjects) {
    const RegistryInfoData& info = RegistryInfo;
    context.SetRange(ObjectFileCount + 11);
    context.SetPos(0);
    context.SetStep(1);
    STEP_LOG(context, "Step 4: Copy Unchanged Files");
    if (CopiesOntoItsSource(context, newWorldPath, theatreName, copyPluginsAndObjects == 1))
        return kCopyOntoItsSource;
    if (copyPluginsAndObjects == 1 && WritesThroughALink(context, newWorldPath))
        return kCopyFolderIsLink;

    Copier copier(context);
    copier.Copy({info.F15WorldPath, info.F15Name, ".til"}, {newWorldPath, theatreName, ".til"},
                false);
    context.StepIt();
    for (const char* palette : installation::kPalettes) {
        copier.Copy({info.F18WorldPath, palette}, {newWorldPath, palette}, false);
        context.StepIt();
    }
    copier.Copy({info.F18WorldPath, info.F18Name, ".fam"}, {newWorldPath, theatreName, ".fam"},
                false);
    context.StepIt();

    if (copyPluginsAndObjects == 1 && !CopyPluginsAndObjects(copier, newWorldPath))
        return kCopyNotRecorded;
    if (copier.Failed()) return kCopyFailed;

    context.SetPos(ObjectFileCount + 11);
    STEP_LOG(context, "Step 4 complete");
    return 0;
}
