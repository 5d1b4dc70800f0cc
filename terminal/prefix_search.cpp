#include "terminal/prefix_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "installation/game_keys.h"
#include "platform/posix/prefix.h"
#include "platform/posix/system_reg.h"

namespace terminal {
using namespace platform::posix;
namespace {

// What is read of the files the search looks into: far beyond any real one.
constexpr std::size_t kLibraryListLimit = std::size_t{1} << 20;

// The folders of `parent` by name, each followed by `below` ("" or "/pfx").
std::vector<std::string> Children(const std::string& parent, const std::string& below) {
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
    std::sort(found.begin(), found.end());
    return found;
}

bool HasWorldPath(const std::string& text, const char* key) {
    const std::optional<RegSection> section = FindKey(text, ThirtyTwoBitView(text, key));
    if (!section) return false;
    const std::optional<RegValueLine> value = FindValue(text, *section, "WorldPath");
    if (!value || !value->valid) return false;
    return value->isString ? !value->text.empty() && value->text[0] != 0
                           : !value->data.empty() && value->data[0] != 0;
}

// The quoted strings and braces of Valve's text key-values: `{` and `}`
// stand alone, strings lose their quotes and backslash escapes; anything
// else (comments, stray words) is skipped.
std::vector<std::string> VdfTokens(const std::string& text) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '}') {
            tokens.emplace_back(1, c);
        } else if (c == '"') {
            std::string word;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char e = text[++i];
                    word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    word += text[i];
                }
            }
            tokens.push_back("\"" + word);  // told apart from a brace by its mark
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        }
    }
    return tokens;
}

// The "path" of each library in a libraryfolders.vdf, in the order written:
// "libraryfolders" { "0" { "path" "/mnt/games/SteamLibrary" ... } ... }.
// Only absolute paths: a relative one would be taken from our working folder.
std::vector<std::string> SteamLibraries(const std::string& vdf) {
    std::string text;
    std::vector<std::string> paths;
    if (!ReadRegularFile(vdf, kLibraryListLimit, &text)) return paths;
    const std::vector<std::string> tokens = VdfTokens(text);
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "{") {
            ++depth;
        } else if (tokens[i] == "}") {
            --depth;
        } else if (i + 1 < tokens.size() && tokens[i + 1][0] == '"') {
            // A key with a string value; a key followed by a brace opens a block.
            if (depth == 2 && tokens[i].size() == 5 &&
                std::equal(tokens[i].begin() + 1, tokens[i].end(), "path",
                           [](char a, char b) {
                               return std::tolower(static_cast<unsigned char>(a)) == b;
                           }) &&
                tokens[i + 1].size() > 1 && tokens[i + 1][1] == '/')
                paths.push_back(tokens[i + 1].substr(1));
            ++i;
        }
    }
    return paths;
}

// The folders below which the launchers keep one prefix each.
std::vector<std::string> PrefixFolders(const std::string& home) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::vector<std::string> data = {home + "/.local/share"};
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
    // Steam keeps a Proton prefix per game, in pfx/ of its compatdata folder,
    // in the library the game is installed in: its own folder or one that
    // libraryfolders.vdf names, often on another disk.
    std::vector<std::string> steam;
    for (const std::string& d : data) steam.push_back(d + "/Steam");
    steam.push_back(home + "/.steam/steam");
    steam.push_back(home + "/.steam/debian-installation");
    steam.push_back(flatpak + "com.valvesoftware.Steam/.local/share/Steam");
    steam.push_back(flatpak + "com.valvesoftware.Steam/data/Steam");
    for (const std::string& root : steam) {
        each(root + "/steamapps/compatdata", "/pfx");
        for (const std::string& library : SteamLibraries(root + "/steamapps/libraryfolders.vdf"))
            each(library + "/steamapps/compatdata", "/pfx");
    }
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
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

GamePrefix GamesIn(const std::string& dir) {
    GamePrefix found;
    found.dir = dir;
    std::string text;
    if (!ReadRegularFile(dir + "/system.reg", kRegistryFileLimit, &text) ||
        !IsWineRegistryHeader(text.substr(0, text.find('\n'))))
        return found;
    found.hasF18 = HasWorldPath(text, installation::kF18Key);
    found.hasF15 = HasWorldPath(text, installation::kF15Key);
    return found;
}

std::vector<GamePrefix> FindGamePrefixes(const std::string& home) {
    std::vector<GamePrefix> found;
    std::set<std::string> seen;  // ~/.steam/steam is often a link to ~/.local/share/Steam
    for (const std::string& dir : PrefixFolders(home)) {
        char real[PATH_MAX];
        if (::realpath(dir.c_str(), real) == nullptr || !seen.insert(real).second) continue;
        GamePrefix games = GamesIn(dir);
        if (games.hasF18 || games.hasF15) found.push_back(std::move(games));
    }
    return found;
}

std::string GamesText(const GamePrefix& found) {
    if (found.hasF18 && found.hasF15) return "JF18 and JF15";
    return found.hasF18 ? "JF18" : "JF15";
}

std::string PrefixElsewhere(const char* fromCommandLine, bool needF15) {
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

bool TakeGamePrefix(const char* program, const char* fromCommandLine, bool needF15) {
    if (const std::string elsewhere = PrefixElsewhere(fromCommandLine, needF15);
        !elsewhere.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, elsewhere.c_str());
        return false;
    }
    std::string error;
    const std::string dir = ChoosePrefix(fromCommandLine);
    if (!UsePrefix(dir, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        // No folder at all: most often the games are in a prefix of another
        // name, which the player names once found.
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            std::fprintf(stderr,
                         "Name the Wine prefix that holds the games with --prefix FOLDER; "
                         "'zrv-iraq --find-prefixes'\nlists the prefixes that hold JF18 or "
                         "JF15.\n");
        return false;
    }
    return true;
}

}  // namespace terminal
