// A prefix's JF18 folder as one comparable value, and the copies of a prefix
// that each point of the sweep starts from.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sweep {

// Where the sample's games lie below a prefix.
constexpr const char* kJf18Folder = "drive_c/Games/JF18";
constexpr const char* kJf15Folder = "drive_c/Games/JF15";

// Relative path below the JF18 folder (case as on disk, '/' between names)
// -> its type, mode, size and a hash of its bytes. The prefix's system.reg
// is there too, under "<system.reg>": the swap writes the registry. Left
// out: the run lock's file, and the bytes of the backup record (only that it
// exists counts; its lines name sizes and crc32s that the tree holds anyway).
using Tree = std::map<std::string, std::string>;

Tree ReadTree(const std::string& prefix);

// The part of a tree in the places a conversion writes (the new theatre, its
// mission folder and ncape's objects): what "complete" speaks of.
Tree ConversionPart(const Tree& tree);

// The tree without the temporary files a killed or failed run may leave
// (~zrv + six letters or digits + .tmp): they are no one's output, and the
// next run removes them.
Tree WithoutScratch(const Tree& tree);

// What differs, one line each ("  iraq/iraq.smp changed"), at most `limit`
// lines and a count of the rest; "" when equal.
std::string Differences(const Tree& expected, const Tree& found, int limit = 8);

// The hash of bytes as ReadTree gives it for a file.
std::string BytesDigest(const std::string& bytes);

// Whether any file of `tree` holds exactly these bytes (by digest).
bool HoldsBytes(const Tree& tree, const std::string& bytes);
// Whether the file at `path` holds exactly these bytes.
bool HoldsBytesAt(const Tree& tree, const std::string& path, const std::string& bytes);

// A copy of the prefix `from` at `to` (which must not exist): JF15's folder
// hard-linked file by file (the programs only read it), everything else
// copied. Throws std::runtime_error.
void CopyPrefix(const std::string& from, const std::string& to);

// Removes `path` and everything below it, never through a link.
void RemoveTree(const std::string& path);

// A digest of everything below JF15's folder, to prove the links were never
// written through.
std::string Jf15Digest(const std::string& prefix);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace sweep
