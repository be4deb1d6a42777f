// What every fuzz target shares: the private working folder an input's files
// are written into, the split of one input into several files, and the seed
// corpus that each target writes for itself from the fixture writers (run a
// target with -write_seeds=DIR to get it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrimo::fuzz {

// One seed input of a target: a file name (within the seed folder) and its bytes.
struct FuzzSeed {
    std::string name;
    std::string bytes;
};

// Defined by each target: its valid inputs, written by -write_seeds=DIR.
std::vector<FuzzSeed> FuzzSeeds();

// Parts of an input that stands for several files are separated by this.
inline constexpr std::string_view kPartSeparator = "\n=%=\n";

// The input cut at each separator into at most maxParts parts (the last part
// keeps the rest, separators included); missing parts are empty.
std::vector<std::string_view> SplitParts(const uint8_t* data, std::size_t size, std::size_t maxParts);
// The inverse, for seeds.
std::string JoinParts(const std::vector<std::string>& parts);

// Makes the process's private working folder on first use, makes it the
// current folder and empties it (and the platform's draw log).
void FreshWorkFolder();
// Writes bytes to a file relative to the working folder, making its folders.
void PutFile(const std::string& path, std::string_view bytes);
// A fresh working folder holding part i of the input as names[i] (an empty
// name skips its part; an empty part still makes its file).
void PutParts(const std::vector<std::string>& names, const uint8_t* data, std::size_t size);

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// Runs write in a fresh working folder, then packs the named files (a
// missing one gives an empty part) into one input.
std::string PackWritten(const std::vector<std::string>& names, const std::function<void()>& write);

// The project's source folder (FERRIMO_SOURCE_DIR, else the folder the
// target was built from), for the committed data files.
std::filesystem::path SourceFolder();

}  // namespace ferrimo::fuzz
