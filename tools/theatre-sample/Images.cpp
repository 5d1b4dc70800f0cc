// The picture formats of the sample: 256-colour PCX (the palettes, some
// object textures) and 24-bit BMP (the map bitmaps).
#include <algorithm>
#include <cstdlib>

#include "tools/theatre-sample/Bytes.h"
#include "tools/theatre-sample/Sample.h"

namespace sample {
namespace {

constexpr size_t kPcxHeaderBytes = 128;
constexpr uint8_t kPcxPaletteMarker = 0x0C;
constexpr int kMaxRun = 63;

// One scan line in PCX run-length form: a run of up to 63 equal bytes is a
// count byte 0xC0 + n and the value; a single byte below 0xC0 stands alone.
void EncodeLine(const uint8_t* line, int length, std::vector<uint8_t>* out) {
    for (int x = 0; x < length;) {
        int run = 1;
        while (x + run < length && run < kMaxRun && line[x + run] == line[x]) ++run;
        if (run > 1 || line[x] >= 0xC0) out->push_back(static_cast<uint8_t>(0xC0 | run));
        out->push_back(line[x]);
        x += run;
    }
}

std::vector<uint8_t> EncodeImage(int width, int height, const std::vector<uint8_t>& pixels) {
    const int bytesPerLine = (width + 1) & ~1;  // even, as the format wants
    std::vector<uint8_t> line(bytesPerLine, 0), out;
    for (int y = 0; y < height; ++y) {
        std::copy_n(pixels.begin() + static_cast<size_t>(y) * width, width, line.begin());
        EncodeLine(line.data(), bytesPerLine, &out);
    }
    return out;
}

}  // namespace

std::vector<uint8_t> EncodePcx(int width, int height, const std::vector<uint8_t>& pixels,
                               const std::vector<uint8_t>& palette) {
    Bytes pcx;
    pcx.U8(0x0A).U8(5).U8(1).U8(8);  // maker, version 3.0+, RLE, 8 bits
    pcx.U16(0).U16(0).U16(static_cast<uint16_t>(width - 1)).U16(static_cast<uint16_t>(height - 1));
    pcx.U16(72).U16(72);                               // dots per inch
    pcx.Zeros(48);                                     // 16-colour palette, unused
    pcx.U8(0).U8(1);                                   // reserved, one plane
    pcx.U16(static_cast<uint16_t>((width + 1) & ~1));  // bytes per line
    pcx.U16(1);                                        // colour palette
    pcx.U16(0).U16(0);
    pcx.Zeros(kPcxHeaderBytes - pcx.Size());
    pcx.Append(EncodeImage(width, height, pixels));
    pcx.U8(kPcxPaletteMarker);
    pcx.Append(palette);
    return pcx.data;
}

std::vector<uint8_t> LandPalPcx(uint64_t seed) {
    constexpr size_t kImageBytes = 11414;  // palette block at 128 + 11414 + 1 = 11543
    constexpr int kWidth = 256;

    // JF18's own land colours: ramps of greys, greens, sands, blues and rock.
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        const int k = i % 48, t = k * 255 / 47;
        int r, g, b;
        switch (i / 48) {
        case 0:
            r = g = b = t;
            break;
        case 1:
            r = t / 3, g = 40 + t * 3 / 4, b = t / 4;
            break;
        case 2:
            r = 90 + t * 2 / 3, g = 70 + t * 3 / 5, b = 30 + t / 3;
            break;
        case 3:
            r = t / 4, g = 40 + t / 2, b = 90 + t * 3 / 5;
            break;
        case 4:
            r = 60 + t * 3 / 4, g = 60 + t * 3 / 4, b = 70 + t * 2 / 3;
            break;
        default:
            r = 255, g = t, b = static_cast<int>((seed + i) % 64);
            break;
        }
        palette.push_back(static_cast<uint8_t>(std::min(r, 255)));
        palette.push_back(static_cast<uint8_t>(std::min(g, 255)));
        palette.push_back(static_cast<uint8_t>(std::min(b, 255)));
    }

    // The picture: a chart of the 256 colours in swatches of 16 x 16, then
    // lines of fine detail that bring the image data to its fixed length.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(static_cast<uint8_t>((y / 16) * 16 + x / 16));
    size_t used = EncodeImage(kWidth, 256, pixels).size();
    int height = 256;
    // A line of m single pixels, then one value to the end of the line.
    auto makeLine = [&](int m) {
        std::vector<uint8_t> line(kWidth);
        for (int x = 0; x < kWidth; ++x)
            line[x] = static_cast<uint8_t>(x < m ? (x * 7 + height) % 96 + 1 : 0xB0);
        return line;
    };
    auto lineBytes = [&](int m) {
        std::vector<uint8_t> out;
        EncodeLine(makeLine(m).data(), kWidth, &out);
        return out.size();
    };
    const size_t fewest = lineBytes(0);
    while (used < kImageBytes) {
        const size_t left = kImageBytes - used;
        // A line that leaves nothing, or enough for one more line.
        int m = -1;
        for (int c = kWidth; c >= 0 && m < 0; --c) {
            const size_t n = lineBytes(c);
            if (n == left || n + fewest <= left) m = c;
        }
        if (m < 0) std::abort();  // cannot happen: lines of 10 to 256 bytes can be made
        const std::vector<uint8_t> line = makeLine(m);
        used += lineBytes(m);
        pixels.insert(pixels.end(), line.begin(), line.end());
        ++height;
    }
    std::vector<uint8_t> pcx = EncodePcx(kWidth, height, pixels, palette);
    if (pcx.size() != kPcxHeaderBytes + kImageBytes + 1 + 768) std::abort();
    return pcx;
}

std::vector<uint8_t> EncodeBmp(int width, int height, const std::vector<uint8_t>& rgb) {
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    Bytes bmp;
    bmp.data.reserve(14 + 40 + imageBytes);
    bmp.Text("BM").U32(14 + 40 + imageBytes).U32(0).U32(14 + 40);
    bmp.U32(40).U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height));
    bmp.U16(1).U16(24).U32(0).U32(imageBytes).U32(2835).U32(2835).U32(0).U32(0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* p = &rgb[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) bmp.U8(p[3 * x + 2]).U8(p[3 * x + 1]).U8(p[3 * x]);
        bmp.Zeros(rowBytes - static_cast<uint32_t>(width) * 3);
    }
    return bmp.data;
}

}  // namespace sample
