// A library named like the catalogue library but without CCat: what a player
// may have beside ZRV_Iraq.exe instead of ours.
#include <windows.h>

extern "C" __declspec(dllexport) int NotTheCatalogue() { return 0; }
