#include "converter/files/ObjectFileNames.h"
#include "converter/framework/Theatre.h"
#include "converter/install/InstallSteps.h"
#include "converter/install/RegistryInfo.h"
#include "converter/undo/Backup.h"
#include "installation/backup_record.h"
#include "installation/places.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace {
// A path that does not fit is not made, and the step carries on (each later
// step reports its own path). A folder that cannot be made fails the step,
// after a detail line: no step writes into the mission folder, so nothing
// later would notice it missing, and a run that ended well without it would
// leave a theatre the swapper cannot switch to.
// Once made, the folder is held with the run's others: a link put in its
// place from then on leads nowhere (a link there already is refused).
int32_t MakeDirectoryIfComposed(const StepContext& context, bool composed, const char* path) {
    if (!composed) return 0;
    if (!platform::MakeDirectory(path) && !platform::IsFolder(path)) {
        STEP_LOG(context, "  Cannot make the folder (%s):", platform::LastErrorText().c_str());
        STEP_LOG(context, "    %s", path);
        return kFolderNotMade;
    }
    std::string why;
    if (installation::HoldMadeFolder(path, &why)) return 0;
    STEP_LOG(context, "  %s", why.c_str());
    return kTheatreFolderIsLink;
}

// 0, or the step's code after a detail line, when one of the folders the
// conversion writes into is a link (out of the JF18 folder, where the
// converter's files would land among someone else's) or JF15's own theatre.
int32_t RefusedFolder(const StepContext& context, const char* installDir) {
    char theatre[platform::kPathSize], plugin[platform::kPathSize], mission[platform::kPathSize];
    const bool composed = platform::JoinPath(theatre, {installDir, TheatreName, "\\"});
    platform::JoinPath(plugin, {installDir, TheatreName, "\\plugin\\"});
    platform::JoinPath(mission, {installDir, TheatreName, "Mission\\"});
    for (const char* folder : {mission, theatre, plugin}) {
        if (folder[0] != '\0' && platform::IsLink(folder)) {
            STEP_LOG(context, "  %s is a link; the converter writes only into JF18's own folders",
                     folder);
            return kTheatreFolderIsLink;
        }
    }
    if (composed && platform::SameFile(theatre, RegistryInfo.F15WorldPath)) {
        STEP_LOG(context, "  %s is JF15's own theatre folder", theatre);
        return kTheatreFolderIsJf15s;
    }
    return 0;
}

// 0, or the step's code after a detail line, when the record of what the
// conversion changes cannot be on disk before its first folder is made.
int32_t BeginTheRecord(const StepContext& context, const char* installDir) {
    char theatre[platform::kPathSize], objectsFrom[platform::kPathSize],
        objectsTo[platform::kPathSize];
    if (!platform::JoinPath(theatre, {installDir, TheatreName, "\\"}) ||
        !platform::JoinPath(objectsFrom, {RegistryInfo.F15WorldPath, "objects\\"}) ||
        !platform::JoinPath(objectsTo, {RegistryInfo.F18WorldPath, "objects\\"}))
        return 0;  // nothing is made: each later step reports its path
    const std::string name = TheatreName;
    // The backup folder, which Step 4 makes, is named with this step's: the
    // record need not be written and flushed again before it is made.
    const undo::RecordStart start{installDir,
                                  theatre,
                                  {name + "Mission\\", name + "\\", name + "\\plugin\\",
                                   name + "\\" + installation::kBackupFolder},
                                  objectsFrom,
                                  objectsTo,
                                  ObjectFileNames,
                                  ObjectFileCount};
    const std::string why = undo::BeginRecord(start);
    if (why.empty()) return 0;
    // What happened, then the path on a line of its own.
    const std::size_t cut = why.find('\n');
    STEP_LOG(context, "  %s", why.substr(0, cut).c_str());
    if (cut != std::string::npos) STEP_LOG(context, "    %s", why.substr(cut + 1).c_str());
    return kRecordNotWritten;
}

}  // namespace

int32_t CreateIraqDirs(const StepContext& context) {
    context.SetRange(30);
    context.SetPos(0);
    STEP_LOG(context, "Step 2: Creating Iraq Directory in JF18 directory");

    char path[platform::kPathSize];
    const char* installDir = RegistryInfo.F18Path;
    if (const int32_t refused = RefusedFolder(context, installDir)) return refused;
    if (const int32_t refused = BeginTheRecord(context, installDir)) return refused;
    if (const int32_t failed = MakeDirectoryIfComposed(
            context, platform::JoinPath(path, {installDir, TheatreName, "Mission\\"}), path))
        return failed;
    context.SetPos(10);

    if (const int32_t failed = MakeDirectoryIfComposed(
            context, platform::JoinPath(NewWorldPath, {installDir, TheatreName, "\\"}),
            NewWorldPath))
        return failed;
    context.SetPos(20);

    if (const int32_t failed = MakeDirectoryIfComposed(
            context, platform::JoinPath(path, {installDir, TheatreName, "\\plugin\\"}), path))
        return failed;
    context.SetPos(30);

    STEP_LOG(context, "Step 2 complete");
    return 0;
}
