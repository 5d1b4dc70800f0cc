// The converter's twelve steps in the order the driver runs them, each with
// the arguments it takes after its context.
#include "converter/files/FilesSteps.h"
#include "converter/files/LandPalette.h"
#include "converter/framework/Driver.h"
#include "converter/framework/Theatre.h"
#include "converter/install/InstallSteps.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/terrain/TerrainSteps.h"
#include "converter/terrain/TilColors.h"
#include "converter/undo/Backup.h"
#include "installation/backup_record.h"
#include "installation/install_folder.h"
#include "platform/path_text.h"

const DriverStep kConverterSteps[] = {
    {1, "GetRegistryInfo", [](const StepContext& c) { return GetRegistryInfo(c); }},
    // The backup's record is begun before the first folder is made.
    {2, "CreateIraqDirs", [](const StepContext& c) { return CreateIraqDirs(c); }},
    // Step 4's sources, which Step 3 does not write, are read while it runs.
    {3, "CreateNewSmpFile",
     [](const StepContext& c) {
         ReadCopySourcesAhead(NewWorldPath, TheatreName, kCopyPluginsAndObjects);
         return CreateNewSmpFile(c, NewWorldPath, TheatreName, RowOffset, ColumnOffset);
     }},
    {4, "CopyUnchangedFiles",
     [](const StepContext& c) {
         return CopyUnchangedFiles(c, NewWorldPath, TheatreName, kCopyPluginsAndObjects);
     }},
    {5, "EditLandPal",
     [](const StepContext& c) { return EditLandPal(c, NewWorldPath, TheatreName); }},
    {6, "ReadTilColors",
     [](const StepContext& c) { return ReadTilColors(c, NewWorldPath, TheatreName); }},
    {7, "BuildCxuFiles",
     [](const StepContext& c) { return BuildCxuFiles(c, NewWorldPath, TheatreName); }},
    {8, "BuildInsFile",
     [](const StepContext& c) {
         return BuildInsFile(c, NewWorldPath, TheatreName, RowOffset, ColumnOffset);
     }},
    {9, "BuildRduFile",
     [](const StepContext& c) {
         return BuildRduFile(c, NewWorldPath, TheatreName, RowOffset, ColumnOffset);
     }},
    {10, "BuildFenceFile",
     [](const StepContext& c) {
         return BuildFenceFile(c, NewWorldPath, TheatreName, RowOffset, ColumnOffset);
     }},
    {11, "BuildWorldLabelFile",
     [](const StepContext& c) {
         return BuildWorldLabelFile(c, NewWorldPath, TheatreName, RowOffset, ColumnOffset);
     }},
    // Only a run that got this far is marked complete, with what it left.
    {12, "SetRegistryInfo",
     [](const StepContext& c) {
         const int32_t status = SetRegistryInfo(c);
         if (status != 0) return status;
         char install[platform::kPathSize];
         if (installation::InstallFolderFromWorldPath(NewWorldPath, install) &&
             installation::MarkConversionComplete(install))
             return status;
         STEP_LOG(c, "  The conversion's end could not be recorded in %s%s", NewWorldPath,
                  installation::kBackupFolder);
         return kCompletionNotRecorded;
     }},
};
// Taken from the array, so a row added or removed changes the driver's loop with no second edit.
const std::size_t kConverterStepCount = sizeof kConverterSteps / sizeof kConverterSteps[0];

void ResetConverterState() {
    ForgetCopySourcesReadAhead();
    ResetRegistryInfo();
    ResetNewWorldPath();
    ResetTilColors();
    ResetLandPalette565();
}
