/*
 * Turns a TheatreStatus that was already read into the text of quintrel --status. PrintStatus is
 * the way in: it has WriteStatus write the whole report into memory, converts it once for the
 * terminal and sends it to `out`. WriteStatus stops after one message when no registry was found;
 * otherwise it goes from the active theatre to the registry values, the data files, the side
 * names, the converted theatre and the backup. The helpers write ANSI text, so a path that was
 * turned into a host path goes back to ANSI before it joins the rest.
 */
#include "swapper/cli/StatusReport.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/posix/ansi_text.h"
#include "platform/stream.h"
#include "terminal/host_paths.h"
#include "platform/registry.h"
#include "swapper/SideNames.h"
#include "swapper/Theatres.h"

namespace swapper {
namespace {

const char* SideNamesText(SideNameState state) {
    // There is no default case, so a compiler can warn when a state is added to the enum but not
    // here.
    switch (state) {
    case SideNameState::Iraq:
        return "Kuwait, Saudi Arabia, Iran, Iraq (iraq)";
    case SideNameState::Ncape:
        return "Norway, Sweden, Finland, Russia (ncape)";
    case SideNameState::Other:
        return "neither theatre's side names";
    case SideNameState::NoKey:
        return "no \"Briefing Summary Text%0\" entry";
    case SideNameState::Unreadable:
        return "cannot be read";
    }
    return "";
}

// The folder of a Windows path (ANSI) as the player finds it on the host,
// in the status's ANSI text: the host path in the prefix's code page.
std::string HostFolderOf(const std::string& windowsPath) {
    // Keeps the last backslash: "C:\JF18\data\fence.dat" gives "C:\JF18\data\". Without a
    // backslash rfind returns npos, npos + 1 wraps to 0, and the folder is empty.
    const std::string folder = windowsPath.substr(0, windowsPath.rfind('\\') + 1);
    const std::optional<std::string> host = terminal::HostPathToShow(folder);
    // A folder with no host path, or one whose host path the code page cannot hold, is shown as
    // its Windows path, so the player still gets a place to look.
    if (!host) return folder;
    return platform::posix::Utf8ToAnsi(*host).value_or(folder);
}

// A data file the theatre lacks comes from elsewhere, placed by hand.
void WriteMissing(FILE* out, const char* name, const std::string& source, const char* then) {
    // The empty name fills the 12-column field, which lines this up under the text of the line
    // before. `then` follows the folder directly, so it brings its own comma or blank.
    std::fprintf(out, "  %-12s missing from the theatre: place %s by hand into %s%s\n", "", name,
                 HostFolderOf(source).c_str(), then);
}

// Why there is no status to write: JF18's registry is missing or unusable.
void WriteNoRegistry(const TheatreStatus& status, FILE* out) {
    if (status.notAnsi)
        std::fprintf(out,
                     "JF18: the registry value WorldPath holds characters that the ANSI code "
                     "page %u cannot hold\n",
                     platform::AnsiCodePage());
    else
        std::fprintf(out, "JF18: no registry for JF18 (no key or no usable WorldPath)\n");
}

void WriteValues(const std::vector<RegistryValue>& values, FILE* out) {
    // Presence is tested first, so the text is compared only for a value that is there. The
    // comparison is exact: a difference in letter case alone is reported as "does not match".
    for (const RegistryValue& value : values) {
        if (!value.present)
            std::fprintf(out, "  %-12s missing (expected %s)\n", value.name,
                         value.expected.c_str());
        else if (value.text == value.expected)
            std::fprintf(out, "  %-12s %s: matches\n", value.name, value.text.c_str());
        else
            std::fprintf(out, "  %-12s %s: does not match (expected %s)\n", value.name,
                         value.text.c_str(), value.expected.c_str());
    }
}

void WriteDataFiles(const std::vector<DataFileStatus>& files, FILE* out) {
    for (const DataFileStatus& file : files) {
        switch (file.state) {
        case FileState::Matches:
            std::fprintf(out, "  %-12s matches %s\n", file.name, file.source.c_str());
            break;
        case FileState::Differs:
            std::fprintf(out, "  %-12s does not match %s\n", file.name, file.source.c_str());
            break;
        case FileState::NoSource:
            std::fprintf(out, "  %-12s does not match: %s is missing\n", file.name,
                         file.source.c_str());
            // `source` is the full path of the missing file; WriteMissing cuts it down to the
            // folder the player has to put it in.
            WriteMissing(out, file.name, file.source, ", then run quintrel again");
            break;
        // Here JF18's own copy is what is missing, so the line names the destination instead of
        // the source.
        case FileState::NoData:
            std::fprintf(out, "  %-12s does not match: %s is missing\n", file.name,
                         file.destination.c_str());
            break;
        }
    }
}

// Whether the conversion's theatre is complete, and with ncape active the
// converted theatre's own data files still to be checked: a switch to it
// would leave JF18's in their place.
void WriteConverted(const TheatreStatus& status, FILE* out) {
    // Nothing is put between the two names, so installDirectory has to end with a backslash
    // already.
    const std::string convertedFolder = status.installDirectory + kIraqTheatre + "\\";
    const installation::TheatreCheck& check = status.converted;
    const auto names = [](const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& name : list) text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    // The first branch that fits wins, so the order matters. A complete theatre that was made
    // elsewhere is called "not proven" even if `changed` names files, since there is no record to
    // measure changes against.
    if (!status.convertedComplete && check.made == installation::TheatreCheck::Made::Nothing)
        std::fprintf(out, "  %-12s %s: not converted; run zrv-iraq\n", "converted",
                     convertedFolder.c_str());
    else if (!status.convertedComplete)
        std::fprintf(out, "  %-12s %s: not complete (%s); run zrv-iraq\n", "converted",
                     convertedFolder.c_str(), status.convertedWhy.c_str());
    else if (check.made == installation::TheatreCheck::Made::Elsewhere)
        std::fprintf(out,
                     "  %-12s %s: complete, but not proven a conversion of ours (it has no "
                     "record of one)\n",
                     "converted", convertedFolder.c_str());
    else if (!check.changed.empty())
        std::fprintf(out, "  %-12s %s: complete; changed since the conversion: %s\n", "converted",
                     convertedFolder.c_str(), names(check.changed).c_str());
    else
        std::fprintf(out, "  %-12s %s: complete, as the conversion left it\n", "converted",
                     convertedFolder.c_str());
    // This note and the next stand apart from the verdict above and can follow any of its
    // branches.
    if (!check.lacking.empty())
        std::fprintf(out, "  %-12s ncape has no %s, so the converted theatre has none either\n", "",
                     names(check.lacking).c_str());
    if (!check.left.empty())
        std::fprintf(out, "  %-12s the undo left what the player had changed: %s\n", "",
                     names(check.left).c_str());
    if (!IsIraq(status.theatre.c_str()) && status.convertedComplete)
        for (const char* name : kDataFiles)
            if (!platform::IsFile((convertedFolder + name).c_str()))
                WriteMissing(out, name, convertedFolder + name, " before 'quintrel iraq'");
}

// The folder is printed in both branches, so it has to be set even when no backup was found.
void WriteBackup(const BackupStatus& backup, FILE* out) {
    if (backup.found)
        std::fprintf(out,
                     "  %-12s %s: %d of JF18's own files kept, %d files the conversion added "
                     "(zrv-iraq --uninstall gives JF18 back)\n",
                     "backup", backup.folder.c_str(), backup.kept, backup.created);
    else
        std::fprintf(out, "  %-12s none: no conversion has kept JF18's files in %s\n", "backup",
                     backup.folder.c_str());
}

void WriteStatus(const TheatreStatus& status, FILE* out) {
    if (!status.registryFound) {
        WriteNoRegistry(status, out);
        return;
    }
    const char* theatre = status.theatre.c_str();
    std::fprintf(out, "JF18 theatre: %s\n", theatre);
    WriteValues(status.values, out);
    WriteDataFiles(status.files, out);
    // Any theatre but iraq is held to ncape's side names. Other, NoKey and Unreadable equal
    // neither expected state and so come out as "does not match". This decides only the wording:
    // the program's exit status comes from status.Consistent(), and the two have to agree.
    const bool match =
        status.sideNames == (IsIraq(theatre) ? SideNameState::Iraq : SideNameState::Ncape);
    std::fprintf(out, "  %-12s side names %s: %s\n", "wrapper.dll", SideNamesText(status.sideNames),
                 match ? "matches" : "does not match");
    WriteConverted(status, out);
    WriteBackup(status.backup, out);
}

}  // namespace

// The paths are ANSI text; the terminal's is UTF-8.
void PrintStatus(const TheatreStatus& status, FILE* out) {
    char* text = nullptr;
    std::size_t size = 0;
    {
        // open_memstream sets `text` and `size` only on a flush or close, so the stream needs this
        // inner scope to end before they are read.
        platform::Stream memory(::open_memstream(&text, &size));
        if (!memory) return;
        WriteStatus(status, memory.get());
    }  // closed: `text` and `size` hold the whole report
    // A failed write is not noticed here; the caller finds it when it checks the stream
    // afterwards.
    std::fputs(platform::posix::AnsiForTerminal(std::string_view(text, size)).c_str(), out);
    // The buffer belongs to the caller of open_memstream, and the string_view above points into
    // it, so it is freed only after the output.
    std::free(text);
}

}  // namespace swapper
