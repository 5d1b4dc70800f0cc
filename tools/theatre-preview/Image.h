// RGB pictures, their titles and PNG output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace preview {

struct Rgb {
    uint8_t r, g, b;
};

class Image {
public:
    Image() = default;
    Image(int width, int height, Rgb fill = {0, 0, 0});

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb Get(int x, int y) const;
    void Set(int x, int y, Rgb c);  // ignores points outside
    void FillRect(int x, int y, int w, int h, Rgb c);
    void Frame(int x, int y, int w, int h, int thickness, Rgb c);
    void Line(double x0, double y0, double x1, double y1, Rgb c);
    const std::vector<uint8_t>& Pixels() const { return rgb_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;
};

// The picture below a title band of one or more lines.
Image Titled(const Image& picture, const std::vector<std::string>& lines);

int TextWidth(const std::string& text, int scale);
void DrawText(Image* image, int x, int y, const std::string& text, int scale, Rgb colour);

bool WritePng(const std::string& path, const Image& image, std::string* error);

// 5-6-5 colour to 8-bit channels.
inline Rgb From565(uint16_t v) {
    const int r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
    return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
            static_cast<uint8_t>(b << 3 | b >> 2)};
}

}  // namespace preview
