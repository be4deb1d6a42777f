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

// The process's private folder, made on first use, holds the working folder
// of the inputs ("work"), the platform's runtime folder and the temporary
// folder (FERRIMO_RUNTIME_DIR and TMPDIR point there) and the kept folders.
// While an input runs, the frame's write guard (write_guard.h) fails every
// write, rename, removal or folder creation outside it.
//
// Makes the working folder the current folder and empties it (and the
// platform's draw log).
void FreshWorkFolder();
// A folder of the target's own in the process's private folder, beside the
// working folder and kept across inputs (for files written once per
// process); made on first use.
std::filesystem::path KeptFolder(const std::string& name);
// Writes bytes to a file relative to the working folder, making its folders.
void PutFile(const std::string& path, std::string_view bytes);
// A file that one part of an input stands for: written as the part stands,
// or as a sparse part (PutSparseFile). An empty path takes no file.
struct PartFile {
    std::string path;
    bool sparse = false;
};

// The prologue of every target that reads files: a fresh working folder,
// its markers (a path that ends in '/' a folder, any other an empty file so
// that its folder exists), then part i of the input (cut into names.size()
// parts) as names[i]; an empty name skips its part. Parts 0 ... emptyFiles
// - 1 make their file even when empty (to a reader an empty file is not a
// missing one); the later parts only when not empty (a store that does not
// exist yet). The parts.
inline constexpr std::size_t kEveryPart = SIZE_MAX;
std::vector<std::string_view> PutInputParts(const std::vector<std::string>& names, const uint8_t* data,
                                            std::size_t size, const std::vector<std::string>& markers = {},
                                            std::size_t emptyFiles = 0);
// The same for the catalog targets, whose files may be sparse parts: the
// catalog folders "small", "main" and "gsc" made and set (ResetCatalogFolders
// undoes the setting), and every part a file, empty or not.
std::vector<std::string_view> PutCatalogParts(const std::vector<PartFile>& files, const uint8_t* data,
                                              std::size_t size);

// A part that stands for a large file with a few runs of bytes deep inside
// it (the slots of the cross tables lie megabytes in): chunks of {u32 offset,
// u16 length, the bytes}, little-endian; the file is zero elsewhere and ends
// with its last chunk (a chunk of length 0 only sets the end). Chunks past
// kMaxSparseFileSize and a cut chunk at the end are dropped.
inline constexpr uint64_t kMaxSparseFileSize = 128ull << 20;  // the main star table is 119 MB
void PutSparseFile(const std::string& path, std::string_view part);
// The part of a file of `size` bytes that holds the given runs of bytes at
// their offsets, for seeds.
struct SparseRun {
    uint64_t offset = 0;
    std::string bytes;
};
std::string SparsePart(uint64_t size, const std::vector<SparseRun>& runs);
// The part of a whole file's bytes: its runs of non-zero bytes (short runs of
// zeros inside them kept).
std::string SparsePartOf(std::string_view bytes);

// The lines of a text part, at most maxLines of them, each cut to maxLength
// characters.
std::vector<std::string> TextLines(std::string_view text, std::size_t maxLines, std::size_t maxLength);
// The little-endian i32 values of a part, at most maxKeys of them (a cut
// value at the end is dropped).
std::vector<int32_t> LittleEndianKeys(std::string_view part, std::size_t maxKeys);
// Entries of `entrySize` bytes in a file, plus one past its end, at most
// `cap`: how far a target reads a table of fixed-size entries.
int32_t EntriesToRead(const std::filesystem::path& path, std::size_t entrySize, int32_t cap);
// Stops the run (a finding) when a text buffer of `size` bytes that a reader
// filled holds no NUL.
void CheckTerminated(const char* text, std::size_t size);

// A fresh working folder with the catalog folders of PutCatalogParts.
void FreshCatalogFolder();

// The seed of a target whose first input byte picks a group of files: that
// byte, then the parts joined.
FuzzSeed GroupSeed(const std::string& name, int group, const std::vector<std::string>& parts);

// A target whose first input byte picks one of `groups` groups of files
// (modulo), the rest holding the group's files as parts: makes a fresh
// working folder, runs prepare (when given) and writes every part that is
// not empty as its file (an empty part stands for a file that does not
// exist yet). The group, or -1 for an empty input (nothing done).
int PutGroupFiles(const uint8_t* data, std::size_t size, int groups,
                  const std::function<const std::vector<std::string>&(int group)>& files,
                  const std::function<void(int group)>& prepare = nullptr);
// The seed of such a target: the group byte, then the files that write
// leaves in a fresh working folder (PackWritten).
FuzzSeed GroupSeedWritten(const std::string& name, int group, const std::vector<std::string>& files,
                          const std::function<void()>& write);

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// Runs write in a fresh working folder, then packs the named files (a
// missing one gives an empty part) into one input.
std::string PackWritten(const std::vector<std::string>& names, const std::function<void()>& write);

// The project's source folder (FERRIMO_SOURCE_DIR, else the folder the
// target was built from), for the committed data files.
std::filesystem::path SourceFolder();

}  // namespace ferrimo::fuzz
