#include <cerrno>
#include <cstring>

#include "converter/terrain/TerrainSteps.h"
#include "converter/terrain/TilColors.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/stream.h"

uint8_t TilColors[kTextureCount];

void ResetTilColors() { std::memset(TilColors, 0, sizeof TilColors); }

int32_t ReadTilColors(const StepContext& context, const char* newWorldPath,
                      const char* theatreName) {
    context.SetRange(40);
    context.SetPos(0);
    STEP_LOG(context, "Step 6: Reading colors from TIL file");

    char path[platform::kPathSize];
    platform::JoinPath(path, {newWorldPath, theatreName, ".til"});
    platform::Stream file(platform::OpenStream(path, "rb"));
    if (!file) return kTilCannotOpen;
    context.SetPos(20);

    // A ".til" that ends before the table would colour the missing textures
    // with palette entry 0 all over the rasters: it fails the step instead,
    // and so does one that cannot be read to the table's end.
    const auto tooShort = [&](int64_t size) {
        STEP_LOG(context, "  %s holds %lld bytes; its colour table needs %ld", path,
                 static_cast<long long>(size), kTilColorsAt + kTextureCount);
        return kTilTooShort;
    };
    int64_t size = 0;
    if (platform::StreamSize(file.get(), &size) && size < kTilColorsAt + kTextureCount)
        return tooShort(size);
    uint8_t colors[kTextureCount] = {};
    errno = 0;
    const bool read = std::fseek(file.get(), kTilColorsAt, SEEK_SET) == 0 &&
                      std::fread(colors, 1, sizeof colors, file.get()) == sizeof colors;
    const int error = errno;
    // Cut while it was read, rather than unreadable.
    const bool ended = !read && std::feof(file.get()) && !std::ferror(file.get()) &&
                       platform::StreamSize(file.get(), &size) &&
                       size < kTilColorsAt + kTextureCount;
    file.Close();
    if (ended) return tooShort(size);
    if (!read) return LogReadFailed(context, path, error, kTilTooShort);
    std::memcpy(TilColors, colors, sizeof colors);
    context.SetPos(40);

    STEP_LOG(context, "Step 6 complete");
    return 0;
}
