// ZRV_Iraq.exe: one modal dialog; the program ends when it closes.
#include <string>

#include "converter/files/ObjectFileNames.h"
#include "converter/shell/win32/CatalogueLibrary.h"
#include "converter/shell/win32/ConverterDialog.h"
#include "installation/game_keys.h"
#include "installation/install_folder.h"
#include "installation/theatre_layout.h"
#include "platform/path_text.h"
#include "platform/win32/virtual_store.h"

namespace {

// What the converter writes into the JF18 folder: the new theatre's two
// folders and the object files it adds to JF18's own theatre.
platform::win32::VirtualStoreQuery ConverterWrites() {
    platform::win32::VirtualStoreQuery query;
    char worldPath[platform::kPathSize];
    char install[platform::kPathSize];
    if (installation::ReadJF18Installation(worldPath, install)) query.folder = install;
    query.key = installation::kF18Key;
    query.game = L"JF18";
    query.entries = {std::string(installation::kTheatre) + "\\",
                     std::string(installation::kMissionFolder) + "\\"};
    for (const char* name : ObjectFileNames)
        query.entries.push_back(std::string(installation::kOwnTheatre) + "\\objects\\" + name);
    return query;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything else: without our skunkcmp.dll nothing may start.
    if (!converter_win32::BindCatalogueLibrary()) return 1;
    // The manifest selects common controls 6, which give the controls their
    // three-dimensional look; the templates ask for it with DS_3DLOOK.
    converter_win32::InitControls();
    platform::win32::WarnAboutVirtualStore(L"ZRV_Iraq: VirtualStore copies", ConverterWrites());
    converter_win32::ConverterDialog dialog(instance);
    dialog.RunModal(nullptr);
    return 0;
}
