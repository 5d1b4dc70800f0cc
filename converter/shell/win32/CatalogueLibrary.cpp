#include "converter/shell/win32/CatalogueLibrary.h"

#include <windows.h>

#include <delayimp.h>

#include "converter/shell/win32/WindowDialog.h"

// The delay-import descriptor of skunkcmp.dll that dlltool made
// (catalogue/CMakeLists.txt), and the binding function of the C runtime. GNU
// ld enters the descriptor in no directory of the image (so
// __HrLoadAllImportsForDll cannot find it) and leaves the address table
// empty (so no member may be called before it is bound): every entry is
// bound here, by the name table, before anything else runs.
extern "C" const ImgDelayDescr _DELAY_IMPORT_DESCRIPTOR_libskunkcmp_delayed_a;
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* entry);

namespace converter_win32 {
namespace {

// The library's name as the descriptor spells it.
constexpr const char* kLibrary = "skunkcmp.dll";

bool g_memberMissing = false;

// Where a member the library lacks is bound, so that binding goes on to the
// end instead of raising an exception; the program ends before any call.
void MissingMember() { ExitProcess(1); }

FARPROC WINAPI NoteFailure(unsigned notification, PDelayLoadInfo) {
    if (notification != dliFailGetProc) return nullptr;
    g_memberMissing = true;
    return reinterpret_cast<FARPROC>(&MissingMember);
}

// Binds every entry of the descriptor now, as a first call of each would.
bool BindAll() {
    const ImgDelayDescr& descriptor = _DELAY_IMPORT_DESCRIPTOR_libskunkcmp_delayed_a;
    HMODULE image = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&descriptor), &image))
        return false;
    const auto* base = reinterpret_cast<const BYTE*>(image);
    if (!(descriptor.grAttrs & dlattrRva) ||
        lstrcmpiA(reinterpret_cast<const char*>(base + descriptor.rvaDLLName), kLibrary) != 0)
        return false;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor.rvaINT);
    auto* entries = reinterpret_cast<FARPROC*>(const_cast<BYTE*>(base) + descriptor.rvaIAT);
    g_memberMissing = false;
    __pfnDliFailureHook2 = NoteFailure;
    int count = 0;
    for (; names[count].u1.AddressOfData != 0; ++count)
        __delayLoadHelper2(&descriptor, &entries[count]);
    __pfnDliFailureHook2 = nullptr;
    return count > 0 && !g_memberMissing;
}

}  // namespace

bool BindCatalogueLibrary() {
    // Loaded first by the name and search order the binding uses, so that a
    // missing library never reaches it (it would raise an exception).
    if (LoadLibraryA(kLibrary) != nullptr && BindAll()) return true;
    MessageBoxA(nullptr, kCatalogueLibraryMessage, kMessageCaption, MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace converter_win32
