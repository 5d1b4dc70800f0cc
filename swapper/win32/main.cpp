// Quintrel.exe: one modal dialog; the program ends when it closes.
#include <string>

#include "installation/game_keys.h"
#include "installation/install_folder.h"
#include "platform/path_text.h"
#include "platform/win32/virtual_store.h"
#include "swapper/Theatres.h"
#include "swapper/win32/SwapperDialog.h"

namespace {

// What the swapper writes: the data files, wrapper.dll and four values of
// JF18's key.
platform::win32::VirtualStoreQuery SwapperWrites() {
    platform::win32::VirtualStoreQuery query;
    char worldPath[platform::kPathSize];
    char install[platform::kPathSize];
    if (installation::ReadJF18Installation(worldPath, install)) query.folder = install;
    query.key = installation::kF18Key;
    query.game = L"JF18";
    for (const char* name : swapper::kDataFiles)
        query.entries.push_back(std::string("data\\") + name);
    query.entries.push_back("wrapper.dll");
    for (const installation::ActiveValue& value : installation::kActiveValues)
        query.values.push_back(value.name);
    return query;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The manifest selects common controls 6, which give the controls their
    // three-dimensional look; the templates ask for it with DS_3DLOOK.
    swapper_win32::InitControls();
    platform::win32::WarnAboutVirtualStore(L"Quintrel: VirtualStore copies", SwapperWrites());
    swapper_win32::SwapperDialog dialog(instance);
    dialog.RunModal(nullptr);
    return 0;
}
