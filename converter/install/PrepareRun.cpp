#include "converter/install/PrepareRun.h"

#include <iterator>
#include <string>
#include <vector>

#include "converter/files/ObjectFileNames.h"
#include "converter/install/RegistryInfo.h"
#include "converter/shell/Theatre.h"
#include "converter/undo/BackupRecord.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/registry.h"

bool PrepareConverterRun(platform::Dialog& dialog, platform::RunLock* lock) {
    platform::RegKey* key = platform::RegOpen(kF18Key, platform::RegAccess::Read);
    if (key == nullptr) return true;
    char install[platform::kPathSize] = {};
    const bool found = platform::RegReadString(key, "WorldPath", install, sizeof install);
    platform::RegClose(key);
    if (!found || !platform::CutToInstallDirectory(install)) return true;

    const platform::RunLock::Result result = lock->Acquire(install);
    if (result == platform::RunLock::Result::NoFolder) return true;
    if (result != platform::RunLock::Result::Locked) {
        dialog.ShowMessage(platform::RunLockMessage(result, install).c_str());
        return false;
    }
    // The folders Steps 3 to 9 and the undo write into, as Steps 1 and 2 name them,
    // with the files earlier versions replaced there through "<name>.XXXXXX".
    const std::vector<std::string> outputs = TheatreOutputs(TheatreName);
    const std::vector<std::string> objects(std::begin(ObjectFileNames), std::end(ObjectFileNames));
    char folder[platform::kPathSize];
    if (platform::JoinPath(folder, {install, TheatreName, "\\"}))
        platform::RemoveTemporaryFiles(folder, outputs);
    if (platform::JoinPath(folder, {install, TheatreName, "\\plugin\\"}))
        platform::RemoveTemporaryFiles(folder);
    if (platform::JoinPath(folder, {install, TheatreName, "\\", undo::kBackupFolder}))
        platform::RemoveTemporaryFiles(folder);
    if (platform::JoinPath(folder, {install, "ncape\\objects\\"}))
        platform::RemoveTemporaryFiles(folder, objects);
    return true;
}
