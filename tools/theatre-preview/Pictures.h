// The pictures of a converted theatre, each from the files it shows. Every
// file is checked against the size its format gives before it is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/theatre-preview/Image.h"

namespace preview {

struct TheatreFiles {
    std::string theatreDir;  // Windows path of the converted theatre, ending in a backslash
    std::string name;        // "iraq"
    std::string f15Dir;      // JF15's theatre directory (its WorldPath)
    int maxSize = 1024;      // longest edge of a picture's map, in pixels
};

struct Picture {
    std::string file;  // PNG name
    Image image;
};

// The raster files of a converted theatre: D data values per side in a
// raster of K x K blocks of 86 x 86.
struct RasterFormat {
    const char* extension;
    int data;
    int blocks;
};
constexpr RasterFormat kC4u = {".c4u", 728, 9};
constexpr RasterFormat kH4u = {".h4u", 728, 9};
constexpr RasterFormat kC2u = {".c2u", 1456, 17};
constexpr RasterFormat kC1u = {".c1u", 2914, 34};
constexpr RasterFormat kRdu = {".rdu", 2914, 34};

// The top-left data x data values of a raster, row-major. False with a
// message naming the file when it cannot be read or has the wrong size.
bool ReadRaster(const std::string& path, const RasterFormat& format, std::vector<uint16_t>* values,
                std::string* error);

bool ColourPicture(const TheatreFiles& t, const RasterFormat& format, Picture* out,
                   std::string* error);
// The finest colour raster around the converter's mark, enlarged.
bool MarkPicture(const TheatreFiles& t, Picture* out, std::string* error);
bool HeightPicture(const TheatreFiles& t, Picture* out, std::string* error);
bool RoadsPicture(const TheatreFiles& t, Picture* out, std::string* error);
bool ObjectsPicture(const TheatreFiles& t, Picture* out, std::string* error);
bool GridPicture(const TheatreFiles& t, Picture* out, std::string* error);

}  // namespace preview
