/*
 * Looks through the folders where Wine launchers keep their prefixes for one whose registry
 * records JF18 or JF15, and words a hint for a player whose default prefix lacks them.
 * PrefixElsewhere drives it: it checks ~/.wine first and goes on to FindGamePrefixes only when
 * that prefix falls short. Each candidate folder from PrefixFolders passes through GamesIn, which
 * loads its system.reg once and tests both game keys against that text. Files are only read here,
 * and the order in which PrefixFolders lists the folders is the order in which the hint names
 * them.
 */
#include "platform/posix/prefix_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <set>

#include "platform/game_keys.h"
#include "platform/posix/system_reg.h"

namespace platform::posix {
namespace {

// stat follows links, so a link to a folder counts as a folder.
bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders of `parent` by name, each followed by `below` ("" or "/pfx").
std::vector<std::string> Children(const std::string& parent, const std::string& below) {
    // A parent that is absent or cannot be opened gives an empty list, so callers may ask for
    // launchers that are not installed.
    std::vector<std::string> found;
    DIR* d = ::opendir(parent.c_str());
    if (d == nullptr) return found;
    while (dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string dir = parent + "/" + name + below;
        if (IsDirectory(dir)) found.push_back(dir);
    }
    ::closedir(d);
    // readdir gives no particular order; sorting keeps the hint the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

bool HasWorldPath(const std::string& text, const char* key) {
    // `key` is looked up as a 32-bit program sees it, so the same key constant serves win32 and
    // win64 prefixes.
    const std::optional<RegSection> section = FindKey(text, ThirtyTwoBitView(text, key));
    if (!section) return false;
    const std::optional<RegValueLine> value = FindValue(text, *section, "WorldPath");
    if (!value || !value->valid) return false;
    // A value that is present but empty, or starts with a NUL, counts as no game.
    return value->isString ? !value->text.empty() && value->text[0] != 0
                           : !value->data.empty() && value->data[0] != 0;
}

// The folders below which the launchers keep one prefix each.
std::vector<std::string> PrefixFolders(const std::string& home) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::vector<std::string> data = {home + "/.local/share"};
    // A relative XDG_DATA_HOME is ignored, and one equal to the default is not added, which would
    // search the same folders twice. Otherwise it goes ahead of ~/.local/share, which is still
    // searched.
    if (xdg != nullptr && *xdg == '/' && data[0] != xdg) data.insert(data.begin(), xdg);
    const std::string flatpak = home + "/.var/app/";

    std::vector<std::string> folders;
    auto each = [&](const std::string& parent, const std::string& below = "") {
        for (const std::string& dir : Children(parent, below)) folders.push_back(dir);
    };
    for (const std::string& d : data) each(d + "/wineprefixes");  // winetricks
    each(home + "/Games");                                        // Lutris
    for (const std::string& d : data) each(d + "/bottles/bottles");
    each(flatpak + "com.usebottles.bottles/data/bottles/bottles");
    each(home + "/.PlayOnLinux/wineprefix");
    each(home + "/.cxoffice");  // CrossOver's bottles
    // Steam keeps a Proton prefix per game, in pfx/ of its compatdata folder.
    for (const std::string& d : data) each(d + "/Steam/steamapps/compatdata", "/pfx");
    each(home + "/.steam/steam/steamapps/compatdata", "/pfx");
    each(home + "/.steam/debian-installation/steamapps/compatdata", "/pfx");
    each(flatpak + "com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata", "/pfx");
    each(flatpak + "com.valvesoftware.Steam/data/Steam/steamapps/compatdata", "/pfx");
    return folders;
}

// Quoted for a shell when it holds anything but the plainest characters
// (Bottles' and CrossOver's bottles are often named with spaces).
std::string ShellWord(const std::string& path) {
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string("/._-+,:@%").find(c) != std::string::npos;
    });
    if (plain) return path;
    // Nothing can be escaped inside single quotes, so a quote in the path closes the string, adds
    // \' and opens it again: it's becomes 'it'\''s'. An empty path gives ''.
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

GamePrefix GamesIn(const std::string& dir) {
    GamePrefix found;
    found.dir = dir;
    std::string text;
    // Without a newline find gives npos and substr takes the whole text, so a one-line file is
    // still tested. On failure the result carries only `dir`.
    if (!ReadWholeFile(dir + "/system.reg", &text) ||
        !IsWineRegistryHeader(text.substr(0, text.find('\n'))))
        return found;
    found.hasF18 = HasWorldPath(text, kF18Key);
    found.hasF15 = HasWorldPath(text, kF15Key);
    return found;
}

std::vector<GamePrefix> FindGamePrefixes(const std::string& home) {
    std::vector<GamePrefix> found;
    std::set<std::string> seen;  // ~/.steam/steam is often a link to ~/.local/share/Steam
    for (const std::string& dir : PrefixFolders(home)) {
        char real[PATH_MAX];
        // Resolved paths serve only to spot duplicates; the path reported is the first unresolved
        // one that led there.
        if (::realpath(dir.c_str(), real) == nullptr || !seen.insert(real).second) continue;
        GamePrefix games = GamesIn(dir);
        if (games.hasF18 || games.hasF15) found.push_back(std::move(games));
    }
    return found;
}

// Expects at least one flag to be set, as FindGamePrefixes ensures for what it returns.
std::string GamesText(const GamePrefix& found) {
    if (found.hasF18 && found.hasF15) return "JF18 and JF15";
    return found.hasF18 ? "JF18" : "JF15";
}

std::string PrefixElsewhere(const char* fromCommandLine, bool needF15) {
    // An empty result means there is nothing to suggest. A prefix the player chose, by option or
    // by WINEPREFIX, is not second-guessed.
    if (fromCommandLine != nullptr && *fromCommandLine != '\0') return "";
    if (const char* env = std::getenv("WINEPREFIX"); env != nullptr && *env != '\0') return "";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return "";
    const std::string wine = std::string(home) + "/.wine";
    const GamePrefix atHome = GamesIn(wine);
    if (atHome.hasF18 && (atHome.hasF15 || !needF15)) return "";

    const std::vector<GamePrefix> found = FindGamePrefixes(home);
    if (found.empty()) return "";
    std::string text = wine + " does not hold " + (needF15 ? "JF18 and JF15" : "JF18") + "; found";
    std::vector<std::string> usable;
    for (std::size_t i = 0; i < found.size(); ++i) {
        text += (i == 0 ? " " : "; ") + GamesText(found[i]) + " in " + found[i].dir;
        // Usable means that this one prefix meets the whole need: with needF15, JF18 in one prefix
        // and JF15 in another leave `usable` empty, and the last message is given.
        if (found[i].hasF18 && (found[i].hasF15 || !needF15)) usable.push_back(found[i].dir);
    }
    if (usable.size() == 1)
        text += "; run again with --prefix " + ShellWord(usable[0]);
    else if (usable.size() > 1)
        text += "; run again with --prefix and one of them";
    else
        text += "; JF18 and JF15 must be installed in one prefix";
    return text;
}

}  // namespace platform::posix
