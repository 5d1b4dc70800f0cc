#include <cstring>
#include <string>
#include <vector>

#include "converter/files/FilesSteps.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/install/RegistryInfo.h"
#include "converter/undo/Backup.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace {

// A copy whose source or destination path does not fit its buffer is skipped,
// like any other copy that fails: the step reports no single file.
void Copy(std::initializer_list<const char*> source, std::initializer_list<const char*> destination,
          bool failIfExists) {
    char from[platform::kPathSize];
    char to[platform::kPathSize];
    if (platform::JoinPath(from, source) && platform::JoinPath(to, destination))
        platform::CopyFileTo(from, to, failIfExists);
}

// Every entry the search yields is handed to the copy; ".", ".." and
// sub-directories fail there, so only the plain files arrive. Existing files
// in the new theatre's plugin directory are kept.
void CopyPlugins(const char* newWorldPath) {
    const RegistryInfoData& info = RegistryInfo;
    char pattern[platform::kPathSize];
    if (!platform::JoinPath(pattern, {info.F18WorldPath, "plugin\\*.*"})) return;
    std::string name;
    platform::FindHandle* search = platform::FindFirst(pattern, &name);
    if (search == nullptr) return;
    do {
        Copy({info.F18WorldPath, "plugin\\", name.c_str()},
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
    for (const char* palette :
         {"landpal.pcx", "firepal.pcx", "overcast.pcx", "skypal.pcx", "stormy.pcx"})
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
            platform::JoinPath(to, {d[0], d[1], d[2]}) && platform::SameFile(to, from)) {
            STEP_LOG(context, "  %s is the same file as %s, which this step reads", to, from);
            return true;
        }
    }
    return false;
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

    Copy({info.F15WorldPath, info.F15Name, ".til"}, {newWorldPath, theatreName, ".til"}, false);
    context.StepIt();
    for (const char* palette :
         {"landpal.pcx", "firepal.pcx", "overcast.pcx", "skypal.pcx", "stormy.pcx"}) {
        Copy({info.F18WorldPath, palette}, {newWorldPath, palette}, false);
        context.StepIt();
    }
    Copy({info.F18WorldPath, info.F18Name, ".fam"}, {newWorldPath, theatreName, ".fam"}, false);
    context.StepIt();

    if (copyPluginsAndObjects == 1) {
        // What is copied outside the new theatre can be given back: the
        // originals are kept and the new files recorded before any copy.
        char install[platform::kPathSize], pluginsFrom[platform::kPathSize],
            pluginsTo[platform::kPathSize], objectsFrom[platform::kPathSize],
            objectsTo[platform::kPathSize];
        std::strcpy(install, info.F18WorldPath);
        if (!platform::CutToInstallDirectory(install)) install[0] = '\0';
        platform::JoinPath(pluginsFrom, {info.F18WorldPath, "plugin\\"});
        platform::JoinPath(pluginsTo, {newWorldPath, "plugin\\"});
        platform::JoinPath(objectsFrom, {info.F15WorldPath, "objects\\"});
        platform::JoinPath(objectsTo, {info.F18WorldPath, "objects\\"});
        undo::RecordPluginCopies(install, newWorldPath, pluginsFrom, pluginsTo);
        CopyPlugins(newWorldPath);
        context.StepIt();
        const std::vector<bool> mayCopy = undo::PrepareObjectCopies(
            install, newWorldPath, objectsFrom, objectsTo, ObjectFileNames, ObjectFileCount);
        for (int32_t i = 0; i < ObjectFileCount; ++i) {
            if (mayCopy[i])
                Copy({info.F15WorldPath, "objects\\", ObjectFileNames[i]},
                     {info.F18WorldPath, "objects\\", ObjectFileNames[i]}, false);
            context.StepIt();
        }
    }

    context.SetPos(ObjectFileCount + 11);
    STEP_LOG(context, "Step 4 complete");
    return 0;
}
