// The JF15 object models and textures that Step 4 adds to JF18's own theatre.
#pragma once

#include <cstdint>

constexpr const char* ObjectFileNames[] = {
    "kbuild1b.3dg", "bukbld1b.3dg", "kbuild3b.3dg", "bukbld3b.3dg", "mosque2b.3dg", "mosque3b.3dg",
    "mosque4b.3dg", "mosque5b.3dg", "mosque6b.3dg", "oilrigb.3dg",  "buoilrb.3dg",  "oilplatb.3dg",
    "buoilptb.3dg", "tower2b.3dg",  "butow2b.3dg",  "hang5b.3dg",   "buhang5b.3dg", "oilpumrb.3dg",
    "buoilpb.3dg",  "oilpumgb.3dg", "oilpumpb.3dg", "rnbld2b.3dg",  "rnbld3b.3dg",  "rnbld4b.3dg",
    "rnbld5b.3dg",  "rnbld6b.3dg",  "rnbld7b.3dg",  "baathb.3dg",   "bubaathb.3dg", "palaceb.3dg",
    "bupalacb.3dg", "mtlbb.3dg",    "bumtlbb.3dg",  "brmod03b.3dg", "bubrmd4b.3dg", "afhq2b.3dg",
    "buafhq2b.3dg", "ktowb.3dg",    "buktowb.3dg",  "osa11b.3dg",   "crsswb.3dg",   "cargob.3dg",
    "mosque02.pcx", "ruin.pcx",     "hdpack.pcx",   "sa13.pcx",     "iraqflag.pcx", "stankerb.3dg",
    "roof.pcx",
};

// The count, not the list, bounds the copy loop and sets Step 4's progress
// range; the two must agree.
constexpr int32_t ObjectFileCount = 49;

static_assert(sizeof ObjectFileNames / sizeof ObjectFileNames[0] == ObjectFileCount,
              "ObjectFileCount and ObjectFileNames disagree");
