// The undo of a conversion: gives JF18 back as it was before the first one.
// The originals kept in the theatre's backup folder go back byte for byte, the
// files created outside the theatre and the converter's files inside it are
// removed, then the backup and the folders that are left empty. Files the
// player put in the theatre or mission folder stay, and the log names them.
// Every step can be repeated: an undo that was stopped (a kill, a full disk)
// is completed by the next one, and JF18's originals stay in the backup until
// all of them are back in place.
#pragma once

#include <string>

#include "platform/dialog.h"
#include "platform/run_lock.h"

namespace undo {

enum class UndoResult {
    Done,           // JF18 is as it was before the conversion
    NothingToUndo,  // no converted theatre was found
    Refused,        // nothing was changed: the theatre is active, or no backup
    Stopped,        // a file could not be given back; run again to complete
};

// The undo's messages that name no file.
constexpr const char* kUndoNoJF18Message =
    "No JF18 installation found in the registry (no usable WorldPath). Nothing was changed.";
// clang-format off
constexpr const char* kUndoActiveMessage =
    "The converted theatre \"iraq\" is JF18's active theatre: run Quintrel and choose ncape first. Nothing was changed.";
// clang-format on
// kUndoActiveMessage in the words of the players of the front end that runs
// (installation/program_names.h): the Linux players type 'quintrel ncape'.
std::string UndoActiveMessage();
constexpr const char* kUndoPathTooLongMessage =
    "The JF18 folder's path is too long. Nothing was changed.";
constexpr const char* kUndoDoneMessage = "JF18 is back as it was before the conversion.";

// Works on the JF18 installation that the registry names, logging into list
// `listId` of `dialog` and ending with one message box. A caller holding the
// installation's run `lock` hands it over: once JF18 is back, its lock file
// goes too and the lock is released.
UndoResult UninstallConversion(platform::Dialog& dialog, int listId,
                               platform::RunLock* lock = nullptr);

}  // namespace undo
