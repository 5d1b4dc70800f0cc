#include <cerrno>
#include <cstdio>
#include <cstring>

#include "converter/files/FilesSteps.h"
#include "converter/files/LandPalette.h"
#include "converter/install/RegistryInfo.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/stream.h"

uint16_t LandPalette565[256];

void ResetLandPalette565() { std::memset(LandPalette565, 0, sizeof LandPalette565); }

int32_t EditLandPal(const StepContext& context, const char* newWorldPath, const char*) {
    context.SetRange(40);
    context.SetPos(0);
    STEP_LOG(context, "Step 5: Creating landpal.pcx");

    char path[platform::kPathSize];
    platform::JoinPath(path, {newWorldPath, "landpal.pcx"});
    // Through a link the new theatre's palette could be JF18's own, which
    // "ncape" would then be drawn with.
    char own[platform::kPathSize];
    if (platform::JoinPath(own, {RegistryInfo.F18WorldPath, "landpal.pcx"}) &&
        platform::SameFile(path, own)) {
        STEP_LOG(context, "  %s is the same file as %s, JF18's own theatre's", path, own);
        return kLandPalIsJf18s;
    }
    platform::Stream file(platform::OpenStream(path, "r+b"));
    if (!file) return LogCannotOpen(context, path, kLandPalCannotOpen);
    std::fseek(file.get(), kLandPalOffset, SEEK_SET);
    context.SetPos(20);

    // The block goes out in one write: red, green, blue of entry 0, then 1, ...
    uint8_t block[kLandPalBlockBytes];
    for (int i = 0; i < 256; ++i) {
        block[3 * i] = LandPalette[i].red;
        block[3 * i + 1] = LandPalette[i].green;
        block[3 * i + 2] = LandPalette[i].blue;
        LandPalette565[i] = To565(LandPalette[i]);
    }
    // A full disk shows in the write or, with the block still buffered, in the
    // close; either way the palette did not reach the file.
    const bool written = std::fwrite(block, 1, sizeof block, file.get()) == sizeof block;
    const int writeError = errno;
    const bool closed = file.Close();
    if (!written) return LogWriteFailed(context, path, writeError, kLandPalWriteFailed);
    if (!closed) return LogWriteFailed(context, path, errno, kLandPalWriteFailed);
    context.SetPos(40);

    STEP_LOG(context, "Step 5 complete");
    return 0;
}
