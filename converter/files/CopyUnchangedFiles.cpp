#include <cstring>
#include <system_error>
#include <thread>
#include <string>
#include <vector>

#include "converter/files/FilesSteps.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/framework/IsItsOwnInput.h"
#include "converter/install/RegistryInfo.h"
#include "converter/undo/Backup.h"
#include "installation/backup_record.h"
#include "installation/fingerprint.h"
#include "installation/install_folder.h"
#include "installation/theatre_layout.h"
#include "platform/file_contents.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace {

// One of the step's copies, each side in up to three parts as the path is
// joined: the one list the guard checks before any copy and the copies make.
struct CopyPair {
    const char* source[3];
    const char* destination[3];

    // The copy of file `name` between these two folders.
    CopyPair Of(const char* name) const {
        return {{source[0], source[1], name}, {destination[0], destination[1], name}};
    }
};

// The theatre's own files, in the order the step copies them: JF15's ".til",
// JF18's palettes, JF18's ".fam".
std::vector<CopyPair> TheatreFileCopies(const char* newWorldPath, const char* theatreName) {
    const RegistryInfoData& info = RegistryInfo;
    std::vector<CopyPair> pairs = {
        {{info.F15WorldPath, info.F15Name, ".til"}, {newWorldPath, theatreName, ".til"}}};
    for (const char* palette : installation::kPalettes)
        pairs.push_back({{info.F18WorldPath, palette, ""}, {newWorldPath, palette, ""}});
    pairs.push_back(
        {{info.F18WorldPath, info.F18Name, ".fam"}, {newWorldPath, theatreName, ".fam"}});
    return pairs;
}

// The folders whose files are copied with the plug-ins and object files:
// JF18's plug-ins into the new theatre, JF15's objects into JF18's.
CopyPair PluginFolders(const char* newWorldPath) {
    return {{RegistryInfo.F18WorldPath, "plugin\\", ""}, {newWorldPath, "plugin\\", ""}};
}
CopyPair ObjectFolders() {
    return {{RegistryInfo.F15WorldPath, "objects\\", ""},
            {RegistryInfo.F18WorldPath, "objects\\", ""}};
}

// The whole path of one side of a copy; false when it does not fit.
bool Join(char* out, const char* const parts[3]) {
    return platform::JoinPath(out, {parts[0], parts[1], parts[2]});
}

// One copy of the step. A source that is not there as a file is skipped on
// purpose (an object file JF15 lacks, a palette JF18 lacks: the step that
// needs it says so); any other copy that cannot be made is logged, and
// fails the step once the others are made.
class Copier {
public:
    Copier(const StepContext& context, const platform::ContentsRead& sources)
        : context_(context), sources_(sources) {}

    void Copy(const CopyPair& pair, bool failIfExists) {
        char from[platform::kPathSize];
        char to[platform::kPathSize];
        const bool fromFits = Join(from, pair.source);
        if (fromFits && sources_.Find(from) == nullptr && !platform::IsFile(from)) return;
        if (!fromFits || !Join(to, pair.destination)) {
            std::string whole;
            for (const char* part : pair.destination) whole += part;
            TooLong(whole.substr(whole.rfind('\\') + 1).c_str());
            return;
        }
        // A plug-in the new theatre has already keeps its contents.
        if (failIfExists && platform::Exists(to)) return;
        Put(from, to, failIfExists, nullptr);
    }

    // The copy of a source found a file already, whose bytes are `placed`;
    // with `failIfExists` it replaces nothing.
    void CopyKnown(const char* from, const char* to, const installation::Fingerprint& placed,
                   bool failIfExists) {
        Put(from, to, failIfExists, &placed);
    }

    void Trouble(const char* from, const char* to, const char* why) {
        STEP_LOG(context_, "  Trouble copying %s to %s: %s", from, to, why);
        failed_ = true;
        troubled_.push_back(to);
    }
    void TooLong(const char* name) {
        STEP_LOG(context_, "  Trouble copying %s: path too long", name);
        failed_ = true;
    }

    bool Failed() const { return failed_; }
    const StepContext& Context() const { return context_; }
    const platform::ContentsRead& Sources() const { return sources_; }
    // The destinations that hold what their copy was to make, and those
    // whose copy failed.
    const std::vector<std::string>& Made() const { return made_; }
    const std::vector<std::string>& Troubled() const { return troubled_; }

private:
    // A destination that holds the source's bytes already (a read-only copy
    // of an earlier run, say) is what the copy was to make.
    void Put(const char* from, const char* to, bool failIfExists,
             const installation::Fingerprint* placed) {
        // From the bytes read before, which the record's fingerprint summed.
        const platform::FileContents* read = sources_.Find(from);
        const bool copied = read != nullptr
                                ? platform::CopyContentsUnflushed(*read, to, failIfExists)
                                : platform::CopyFileUnflushed(from, to, failIfExists);
        if (!copied) {
            const std::string reason = platform::LastErrorText();
            installation::Fingerprint source;
            if (placed != nullptr)
                source = *placed;
            else if (read != nullptr)
                source = installation::FingerprintOf(read->bytes.data(), read->bytes.size());
            else if (!installation::FingerprintFile(from, &source))
                return Trouble(from, to, reason.c_str());
            if (!installation::FileMatches(to, source)) return Trouble(from, to, reason.c_str());
        }
        made_.push_back(to);
    }

    const StepContext& context_;
    const platform::ContentsRead& sources_;
    bool failed_ = false;
    std::vector<std::string> made_;
    std::vector<std::string> troubled_;
};

// Every entry the search of JF18's plug-in folder yields but "." and "..",
// into `names`; false when the search's path does not fit.
bool PluginNames(const char* newWorldPath, std::vector<std::string>* names) {
    char pattern[platform::kPathSize];
    if (!Join(pattern, PluginFolders(newWorldPath).Of("*.*").source)) return false;
    std::string name;
    platform::FindHandle* search = platform::FindFirst(pattern, &name);
    if (search == nullptr) return true;
    do {
        if (name != "." && name != "..") names->push_back(name);
    } while (platform::FindNext(search, &name));
    platform::FindEnd(search);
    return true;
}

// Every entry but sub-directories, which are no files, is copied; existing
// files in the new theatre's plugin directory are kept.
void CopyPlugins(Copier& copier, const char* newWorldPath) {
    std::vector<std::string> names;
    if (!PluginNames(newWorldPath, &names)) {
        copier.TooLong("plugin\\*.*");
        return;
    }
    const CopyPair plugins = PluginFolders(newWorldPath);
    for (const std::string& name : names) copier.Copy(plugins.Of(name.c_str()), true);
}

// Every file the step copies from, as it names them: each is read once,
// for its fingerprint and its copy.
std::vector<std::string> SourcesOf(const char* newWorldPath, const char* theatreName,
                                   bool pluginsAndObjects) {
    std::vector<std::string> paths;
    char path[platform::kPathSize];
    for (const CopyPair& pair : TheatreFileCopies(newWorldPath, theatreName))
        if (Join(path, pair.source)) paths.push_back(path);
    if (!pluginsAndObjects) return paths;
    const CopyPair plugins = PluginFolders(newWorldPath);
    std::vector<std::string> names;
    PluginNames(newWorldPath, &names);
    for (const std::string& name : names)
        if (Join(path, plugins.Of(name.c_str()).source)) paths.push_back(path);
    for (int32_t i = 0; i < ObjectFileCount; ++i)
        if (Join(path, ObjectFolders().Of(ObjectFileNames[i]).source)) paths.push_back(path);
    return paths;
}

// The sources read ahead for one Step 4, on their own thread.
class ReadAhead {
public:
    ~ReadAhead() { Forget(); }

    void Start(std::string key, std::vector<std::string> paths) {
        Forget();
        key_ = std::move(key);
        try {
            thread_ = std::thread([this, paths = std::move(paths)] { read_.Read(paths); });
        } catch (const std::system_error&) {
            key_.clear();  // Step 4 reads them itself
        }
    }
    // Into `taken`, once the reading has ended, what was read for `key`;
    // false for another key or none.
    bool Take(const std::string& key, platform::ContentsRead* taken) {
        const bool mine = !key_.empty() && key == key_;
        if (thread_.joinable()) thread_.join();
        if (mine) *taken = std::move(read_);
        read_.Clear();
        key_.clear();
        return mine;
    }
    void Forget() {
        platform::ContentsRead dropped;
        Take(std::string(), &dropped);
    }

private:
    std::string key_;
    std::thread thread_;
    platform::ContentsRead read_;
};

ReadAhead g_readAhead;

std::string ReadAheadKey(const char* newWorldPath, const char* theatreName,
                         int32_t copyPluginsAndObjects) {
    return std::string(newWorldPath) + '\n' + theatreName + '\n' +
           std::to_string(copyPluginsAndObjects) + '\n' + RegistryInfo.F15WorldPath + '\n' +
           RegistryInfo.F15Name + '\n' + RegistryInfo.F18WorldPath;
}

// True, after a detail line, when a copy of the step would go onto its own
// source: a theatre folder that is another's, or a link between them.
bool CopiesOntoItsSource(const StepContext& context, const char* newWorldPath,
                         const char* theatreName, bool pluginsAndObjects) {
    std::vector<CopyPair> pairs = TheatreFileCopies(newWorldPath, theatreName);
    if (pluginsAndObjects) {
        pairs.push_back(PluginFolders(newWorldPath));
        pairs.push_back(ObjectFolders());
    }
    for (const CopyPair& pair : pairs) {
        char from[platform::kPathSize];
        char to[platform::kPathSize];
        if (Join(from, pair.source) && Join(to, pair.destination) &&
            IsItsOwnInput(context, to, from))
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
    const bool composed = Join(objects, ObjectFolders().destination) &&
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
    const CopyPair plugins = PluginFolders(newWorldPath);
    const CopyPair objects = ObjectFolders();
    installation::InstallFolderFromWorldPath(info.F18WorldPath, install);
    Join(pluginsFrom, plugins.source);
    Join(pluginsTo, plugins.destination);
    Join(objectsFrom, objects.source);
    Join(objectsTo, objects.destination);
    const undo::CopyPlan plan =
        undo::PrepareCopies(install, newWorldPath, pluginsFrom, pluginsTo, objectsFrom, objectsTo,
                            ObjectFileNames, ObjectFileCount, &copier.Sources());
    if (!plan.refused.empty()) {
        STEP_LOG(context, "  Nothing copied into %s or %s: %s", pluginsTo, objectsTo,
                 plan.refused.c_str());
        return false;
    }
    CopyPlugins(copier, newWorldPath);
    context.StepIt();
    for (int32_t i = 0; i < ObjectFileCount; ++i) {
        const char* name = ObjectFileNames[i];
        const CopyPair pair = objects.Of(name);
        const undo::ObjectCopy& copy = plan.objects[i];
        char from[platform::kPathSize], to[platform::kPathSize];
        const bool fits = Join(from, pair.source) && Join(to, pair.destination);
        if (copy.refused.empty() && fits && copy.placed.Known())
            copier.CopyKnown(from, to, copy.placed, copy.placeWasEmpty);
        else if (copy.refused.empty())
            copier.Copy(pair, false);
        else if (fits)
            copier.Trouble(from, to, copy.refused.c_str());
        else
            copier.TooLong(name);
        context.StepIt();
    }
    // The record names only what the copies made.
    undo::ForgetFailedCopies(install, newWorldPath, plan, copier.Made(), copier.Troubled());
    return true;
}

}  // namespace

int32_t CopyUnchangedFiles(const StepContext& context, const char* newWorldPath,
                           const char* theatreName, int32_t copyPluginsAndObjects) {
    context.SetRange(ObjectFileCount + 11);
    context.SetPos(0);
    context.SetStep(1);
    STEP_LOG(context, "Step 4: Copy Unchanged Files");
    if (CopiesOntoItsSource(context, newWorldPath, theatreName, copyPluginsAndObjects == 1))
        return kCopyOntoItsSource;
    if (copyPluginsAndObjects == 1 && WritesThroughALink(context, newWorldPath))
        return kCopyFolderIsLink;

    // What was read ahead, else read now: a source neither read is copied by
    // its path.
    platform::ContentsRead sources;
    if (!g_readAhead.Take(ReadAheadKey(newWorldPath, theatreName, copyPluginsAndObjects), &sources))
        sources.Read(SourcesOf(newWorldPath, theatreName, copyPluginsAndObjects == 1));
    Copier copier(context, sources);
    for (const CopyPair& pair : TheatreFileCopies(newWorldPath, theatreName)) {
        copier.Copy(pair, false);
        context.StepIt();
    }

    if (copyPluginsAndObjects == 1 && !CopyPluginsAndObjects(copier, newWorldPath))
        return kCopyNotRecorded;
    if (copier.Failed()) return kCopyFailed;

    context.SetPos(ObjectFileCount + 11);
    STEP_LOG(context, "Step 4 complete");
    return 0;
}

void ReadCopySourcesAhead(const char* newWorldPath, const char* theatreName,
                          int32_t copyPluginsAndObjects) {
    g_readAhead.Start(ReadAheadKey(newWorldPath, theatreName, copyPluginsAndObjects),
                      SourcesOf(newWorldPath, theatreName, copyPluginsAndObjects == 1));
}

void ForgetCopySourcesReadAhead() { g_readAhead.Forget(); }
