#include "converter/install/RegistryInfo.h"

#include <cstring>

RegistryInfoData RegistryInfo;
char NewWorldPath[kPathSize];

void ResetRegistryInfo() { std::memset(&RegistryInfo, 0, sizeof RegistryInfo); }
void ResetNewWorldPath() { std::memset(NewWorldPath, 0, sizeof NewWorldPath); }

bool CutToInstallDirectory(char* path) {
    char* last = std::strrchr(path, '\\');
    if (last == nullptr) return false;
    *last = '\0';
    char* before = std::strrchr(path, '\\');
    if (before == nullptr) {
        *last = '\\';
        return false;
    }
    before[1] = '\0';
    return true;
}
