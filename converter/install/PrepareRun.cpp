#include "converter/install/PrepareRun.h"

#include <string>

#include "converter/framework/Theatre.h"
#include "converter/install/RegistryInfo.h"
#include "installation/backup_record.h"
#include "installation/install_folder.h"
#include "installation/run_lock.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/registry.h"

bool PrepareConverterRun(platform::Dialog& dialog, platform::RunLock* lock) {
    char worldPath[platform::kPathSize], install[platform::kPathSize];
    if (!installation::ReadJF18Installation(worldPath, install)) return true;

    const platform::RunLock::Result result = lock->Acquire(install, installation::kRunLockName);
    if (result == platform::RunLock::Result::NoFolder) return true;
    if (result != platform::RunLock::Result::Locked) {
        dialog.ShowMessage(installation::RunLockMessage(result, install).c_str(),
                           platform::MessageKind::Warning);
        return false;
    }
    // The folders Steps 3 to 9 and the undo write into, as Steps 1 and 2 name
    // them, and the JF18 folder itself, where the record is written until
    // the theatre's backup folder exists.
    platform::RemoveTemporaryFiles(install);
    char folder[platform::kPathSize];
    if (platform::JoinPath(folder, {install, TheatreName, "\\"}))
        platform::RemoveTemporaryFiles(folder);
    if (platform::JoinPath(folder, {install, TheatreName, "\\plugin\\"}))
        platform::RemoveTemporaryFiles(folder);
    if (platform::JoinPath(folder, {install, TheatreName, "\\", installation::kBackupFolder}))
        platform::RemoveTemporaryFiles(folder);
    if (platform::JoinPath(folder, {install, TheatreName, "\\", installation::kBackupFolder,
                                    installation::TheatreKeptFolder().c_str()}))
        platform::RemoveTemporaryFiles(folder);
    if (platform::JoinPath(folder, {install, "ncape\\objects\\"}))
        platform::RemoveTemporaryFiles(folder);
    return true;
}
