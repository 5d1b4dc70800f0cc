#include <cstring>

#include "converter/terrain/TerrainSteps.h"
#include "converter/terrain/TilColors.h"
#include "platform/files.h"
#include "platform/path_text.h"

uint8_t TilColors[kTextureCount];

void ResetTilColors() { std::memset(TilColors, 0, sizeof TilColors); }

int32_t ReadTilColors(const StepContext& context, const char* newWorldPath,
                      const char* theatreName) {
    context.SetRange(40);
    context.SetPos(0);
    STEP_LOG(context, "Step 6: Reading colors from TIL file");

    char path[platform::kPathSize];
    platform::JoinPath(path, {newWorldPath, theatreName, ".til"});
    FILE* file = platform::OpenStream(path, "rb");
    if (file == nullptr) return kTilCannotOpen;
    context.SetPos(20);

    // A ".til" that ends early leaves the rest of the table at 0.
    uint8_t colors[kTextureCount] = {};
    std::fseek(file, kTilColorsAt, SEEK_SET);
    std::fread(colors, 1, sizeof colors, file);
    std::memcpy(TilColors, colors, sizeof colors);
    std::fclose(file);
    context.SetPos(40);

    STEP_LOG(context, "Step 6 complete");
    return 0;
}
