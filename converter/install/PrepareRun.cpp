#include "converter/install/PrepareRun.h"

#include <string>

#include "converter/framework/Theatre.h"
#include "converter/install/RegistryInfo.h"
#include "installation/backup_record.h"
#include "installation/install_folder.h"
#include "installation/places.h"
#include "installation/run_lock.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/registry.h"

bool PrepareConverterRun(platform::Dialog& dialog, platform::RunLock* lock) {
    char worldPath[platform::kPathSize], install[platform::kPathSize];
    if (!installation::ReadJF18Installation(worldPath, install)) return true;
    const installation::Places places = installation::PlacesOf(install);
    // The folders held before anything is written, the lock file included: a
    // place that is a link now is refused, and one swapped for a link later
    // leads nowhere.
    if (platform::IsFolder(install)) {
        std::string why;
        if (!installation::HoldPlaces(places, &why)) {
            dialog.ShowMessage(
                (std::string("The converter stopped:\n") + installation::PathOnItsOwnLine(why) +
                 ". It changes files only in JF18's own folders: remove the link "
                 "(not the folder it leads to), or move that folder in its "
                 "place. Nothing was changed.")
                    .c_str(),
                platform::MessageKind::Warning);
            return false;
        }
    }

    const platform::RunLock::Result result = lock->Acquire(install, installation::kRunLockName);
    if (result == platform::RunLock::Result::NoFolder) return true;
    if (result != platform::RunLock::Result::Locked) {
        dialog.ShowMessage(installation::RunLockMessage(result, install).c_str(),
                           platform::MessageKind::Warning);
        return false;
    }
    // The temporary files a killed run left where the steps and the undo
    // write: the JF18 folder itself (where the record is written until the
    // theatre's backup folder exists) and the conversion's folders.
    for (const std::string& folder : {places.install, places.theatre, places.plugin, places.backup,
                                      places.kept, places.objects})
        if (folder.size() < platform::kPathSize) platform::RemoveTemporaryFiles(folder.c_str());
    return true;
}
