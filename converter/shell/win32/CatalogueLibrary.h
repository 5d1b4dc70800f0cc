// The converter's check of skunkcmp.dll at its start, before anything else:
// CCat's members are imported by name but bound only here, so that a
// missing or foreign library of that name is told in a message box instead
// of a loader error (or a crash at Step 9, after JF18 was changed).
#pragma once

namespace converter_win32 {

constexpr const char* kCatalogueLibraryMessage =
    "ZRV_Iraq cannot start: the skunkcmp.dll that came with it is missing or is not the "
    "right one. Keep the skunkcmp.dll from ZRV_Iraq's ZIP beside ZRV_Iraq.exe (JF18's own "
    "library of that name does not do). Nothing was changed.";

// True when skunkcmp.dll loads and exports every member of CCat that the
// converter uses, which are then bound. Otherwise shows the message in an
// error box and returns false: the program ends with status 1.
bool BindCatalogueLibrary();

}  // namespace converter_win32
