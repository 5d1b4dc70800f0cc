/*
 * Pictures are kept as one row-major buffer of three bytes per pixel, which the drawing methods
 * fill and WritePng hands to libpng row by row. Every shape ends in Set, which drops points
 * outside the picture, so shapes may hang over the edges. Titled leaves its input alone and copies
 * it below a text band in a new image.
 */
#include "tools/theatre-preview/Image.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/stream.h"

namespace preview {

// The size is widened to size_t before multiplying, so large pictures don't overflow int.
Image::Image(int width, int height, Rgb fill)
    : width_(width), height_(height), rgb_(static_cast<size_t>(width) * height * 3) {
    FillRect(0, 0, width, height, fill);
}

// Unlike Set, this does no bounds check: the caller must keep x and y inside the picture.
Rgb Image::Get(int x, int y) const {
    const uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
    return {p[0], p[1], p[2]};
}

void Image::Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

void Image::FillRect(int x, int y, int w, int h, Rgb c) {
    // Clamping the bounds first saves looping over points Set would drop: x = -3, w = 5 visits
    // only columns 0 and 1.
    for (int j = std::max(y, 0); j < std::min(y + h, height_); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, width_); ++i) Set(i, j, c);
}

void Image::Frame(int x, int y, int w, int h, int thickness, Rgb c) {
    // The four bars lie inside the w x h rectangle and overlap at its corners.
    FillRect(x, y, w, thickness, c);
    FillRect(x, y + h - thickness, w, thickness, c);
    FillRect(x, y, thickness, h, c);
    FillRect(x + w - thickness, y, thickness, h, c);
}

void Image::Line(double x0, double y0, double x1, double y1, Rgb c) {
    // Two steps per pixel of length leave no gaps after rounding: (0,0) to (3,4) is 5 long and
    // takes 10 steps. The minimum of 1 keeps a zero-length line from dividing by zero below.
    const int steps = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 2));
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        Set(static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
            static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
    }
}

Image Titled(const Image& picture, const std::vector<std::string>& lines) {
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    // Large letters when they fit beside the picture, small ones otherwise.
    const int scale = TextWidth(std::string(longest, ' '), 2) + 16 <= picture.Width() ? 2 : 1;
    const int lineHeight = 10 * scale;
    // Two lines at scale 2 give 12 + 40 = 52 rows, with the first line starting at row 8.
    const int band = 6 * scale + lineHeight * static_cast<int>(lines.size());
    const int width = std::max(picture.Width(), TextWidth(std::string(longest, ' '), scale) + 16);
    Image out(width, band + picture.Height(), {24, 26, 32});
    for (size_t i = 0; i < lines.size(); ++i)
        DrawText(&out, 8, 4 * scale + static_cast<int>(i) * lineHeight, lines[i], scale,
                 i == 0 ? Rgb{255, 255, 255} : Rgb{190, 196, 206});
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) out.Set(x, band + y, picture.Get(x, y));
    return out;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    platform::Stream file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in any later call jumps back here, so both structs are released in one place.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = path + ": the PNG could not be written";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
                 static_cast<png_uint_32>(image.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < image.Height(); ++y)
        png_write_row(png, const_cast<png_bytep>(
                               &image.Pixels()[static_cast<size_t>(y) * image.Width() * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (!file.Close()) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace preview
