// Finding the games in the Wine prefixes that game launchers keep (Lutris,
// Bottles, PlayOnLinux, CrossOver, Steam's Proton, winetricks), for a player
// whose games are not in ~/.wine. The programs name what they find and let the
// player choose: a prefix is never taken without being named.
#pragma once

#include <string>
#include <vector>

namespace terminal {

struct GamePrefix {
    std::string dir;
    bool hasF18 = false;  // its registry has JF18's WorldPath
    bool hasF15 = false;
};

// Which of the two games the registry of the prefix at `dir` holds; neither
// for a folder that is not a Wine prefix. The current prefix stays as it is.
GamePrefix GamesIn(const std::string& dir);

// The prefixes in the launchers' places below `home` (and $XDG_DATA_HOME when
// it is set, and the Steam libraries that Steam's libraryfolders.vdf names)
// whose registry holds JF18 or JF15: each once, in the order of the
// places, by name within one place.
std::vector<GamePrefix> FindGamePrefixes(const std::string& home);

// With no --prefix, no $WINEPREFIX, and ~/.wine lacking JF18 (or, with
// `needF15`, either game): the sentence that names the launchers' prefixes
// holding the games and how to run again. "" when there is nothing to say and
// ~/.wine is used as before.
std::string PrefixElsewhere(const char* fromCommandLine, bool needF15);

// "JF18 and JF15", "JF18" or "JF15".
std::string GamesText(const GamePrefix& found);

// The prefix a command-line program works on: --prefix (`fromCommandLine`),
// else $WINEPREFIX, else ~/.wine, taken in for the registry and the paths.
// False, with "<program>: <why>" on standard error, when the games are found
// only elsewhere (PrefixElsewhere) or the prefix cannot be used.
bool TakeGamePrefix(const char* program, const char* fromCommandLine, bool needF15);

}  // namespace terminal
