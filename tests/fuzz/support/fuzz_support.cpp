/*
 * Gives each fuzz input an empty folder to work in and turns its bytes into files there, and packs
 * files back into inputs for the seed corpus. An input is split into parts, the working folder is
 * emptied, markers and preparation come next, and the parts are written last; PutLaidOut holds
 * that order for its callers. The private folder is process-wide state, made once and removed at
 * normal exit. Paths are mostly relative, so the helpers rely on the working folder being the
 * current one. The seed helpers run the other way, joining parts with the separator that the split
 * looks for.
 */
#include "tests/fuzz/support/fuzz_support.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "catalogs/access.h"
#include "platform/gdi/drawlog.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fuzz/support/write_guard.h"

namespace fs = std::filesystem;

namespace ferrimo::fuzz {

namespace {

// The process's private folder: the working folder of the inputs in
// "work", the platform's runtime folder (named mutexes) in "run", the
// temporary folder in "tmp" and the kept folders in "kept". The write guard
// lets an input write below it and nowhere else.
fs::path g_privateFolder;
fs::path g_workFolder;

// Runs from atexit, so a run that ends in abort leaves its folder behind. It steps out to the root
// first, as the current folder usually lies inside the tree being removed.
void RemovePrivateFolder() {
    if (g_privateFolder.empty()) return;
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(g_privateFolder, ec);
}

// Does its work only on the first call; a set g_privateFolder marks it as done. A failure to make
// the folders aborts, since no input could run without them.
void MakePrivateFolder() {
    if (!g_privateFolder.empty()) return;
    std::error_code ec;
    // The temporary folder is looked up here before TMPDIR is pointed into the private folder
    // below.
    fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                      : fs::temp_directory_path();
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string.
    std::string templ = (base / "ferrimo-fuzz-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    // The write guard compares paths component by component, so links in the base path are
    // resolved now.
    g_privateFolder = fs::canonical(templ, ec);
    if (ec) std::abort();
    std::atexit(RemovePrivateFolder);
    g_workFolder = g_privateFolder / "work";
    const fs::path runtime = g_privateFolder / "run", temporary = g_privateFolder / "tmp";
    for (const fs::path& folder : {g_workFolder, runtime, temporary})
        if (!fs::create_directory(folder, ec)) std::abort();
    setenv("FERRIMO_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("TMPDIR", temporary.c_str(), 1);
    SetWriteGuardFolder(g_privateFolder);
}

// The seeds of this target into folder, one file each; 0 on success.
int WriteSeeds(const char* folder) {
    // The seed writers work in the private folder: the given one is taken
    // from where the target was started.
    std::error_code ec;
    const fs::path seedFolder = fs::absolute(folder, ec);
    std::vector<FuzzSeed> seeds = FuzzSeeds();
    fs::create_directories(seedFolder, ec);
    for (const FuzzSeed& seed : seeds) {
        fs::path path = seedFolder / seed.name;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return 1;
        // fwrite returns 0 for an item of size 0, which would look like a failure, so an empty
        // seed skips the call.
        bool ok = seed.bytes.empty() || std::fwrite(seed.bytes.data(), seed.bytes.size(), 1, out) == 1;
        // fclose stands first so that the file is closed even after a failed write; its own result
        // catches errors that show only at the flush.
        if (std::fclose(out) != 0 || !ok) return 1;
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), seedFolder.c_str());
    return 0;
}

}  // namespace

// The parts are views into data and live no longer than it does. With maxParts 2, the text a,
// separator, b, separator, c gives a and then b, separator, c, because the loop stops one part
// short of the limit.
std::vector<std::string_view> SplitParts(const uint8_t* data, std::size_t size, std::size_t maxParts) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < maxParts) {
        std::size_t at = rest.find(kPartSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kPartSeparator.size());
    }
    parts.push_back(rest);
    // Pads with empty views so that callers can index every part; for maxParts 0 it drops the
    // single part again.
    parts.resize(maxParts);
    return parts;
}

// SplitParts gives the same parts back only if none of them contains the separator. Empty parts
// keep their place, as two separators in a row.
std::string JoinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += kPartSeparator;
        out += parts[i];
    }
    return out;
}

void FreshWorkFolder() {
    // The platform records every drawing call for tests; millions of inputs
    // would fill the memory with it.
    ClearDrawLog();
    MakePrivateFolder();
    std::error_code ec;
    // Set anew on every call, so a change of the current folder by an earlier input does not carry
    // over.
    fs::current_path(g_workFolder, ec);
    if (ec) std::abort();
    for (auto it = fs::directory_iterator(g_workFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code removeError;
        // An input may have left an entry without owner rights, which would keep remove_all from
        // emptying it. The separate error code lets the loop go on after a failed removal.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, removeError);
        fs::remove_all(it->path(), removeError);
    }
}

// Lies outside the work folder, so FreshWorkFolder does not empty it.
fs::path KeptFolder(const std::string& name) {
    MakePrivateFolder();
    const fs::path folder = g_privateFolder / "kept" / name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) std::abort();
    return folder;
}

void PutFile(const std::string& path, std::string_view bytes) {
    fs::path file(path);
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();  // the fuzzer's own folder must take its files
    if (!bytes.empty()) std::fwrite(bytes.data(), bytes.size(), 1, out);
    std::fclose(out);
}

namespace {

// The prologue of PutInputParts for files that may be sparse, with prepare
// (when given) run after the markers, before the parts are written.
std::vector<std::string_view> PutLaidOut(const std::vector<PartFile>& files, const uint8_t* data, std::size_t size,
                                         const std::vector<std::string>& markers, std::size_t emptyFiles,
                                         const std::function<void()>& prepare) {
    // Asking for exactly one part per file makes parts[i] valid for every file in the loop below.
    std::vector<std::string_view> parts = SplitParts(data, size, files.size());
    FreshWorkFolder();
    for (const std::string& marker : markers) {
        if (!marker.empty() && marker.back() == '/') {
            std::error_code ec;
            fs::create_directories(marker, ec);
            if (ec) std::abort();  // the fuzzer's own folder must take its folders
        } else {
            PutFile(marker, "");
        }
    }
    if (prepare) prepare();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const PartFile& file = files[i];
        // With emptyFiles 1 and two empty parts, the first file is made and the second is not.
        // kEveryPart is larger than any index, so every named file is made.
        if (file.path.empty() || (i >= emptyFiles && parts[i].empty())) continue;
        if (file.sparse)
            PutSparseFile(file.path, parts[i]);
        else
            PutFile(file.path, parts[i]);
    }
    return parts;
}

std::vector<PartFile> PlainFiles(const std::vector<std::string>& names) {
    std::vector<PartFile> files;
    files.reserve(names.size());
    for (const std::string& name : names) files.push_back({name});
    return files;
}

}  // namespace

std::vector<std::string_view> PutInputParts(const std::vector<std::string>& names, const uint8_t* data,
                                            std::size_t size, const std::vector<std::string>& markers,
                                            std::size_t emptyFiles) {
    return PutLaidOut(PlainFiles(names), data, size, markers, emptyFiles, nullptr);
}

std::vector<std::string_view> PutCatalogParts(const std::vector<PartFile>& files, const uint8_t* data,
                                              std::size_t size) {
    // Runs after the markers, so the three folders exist when they are set, and before the files
    // are written into them.
    return PutLaidOut(files, data, size, {"small/", "main/", "gsc/"}, kEveryPart, [] {
        if (!SetCatalogFolders("small", "main", "gsc")) std::abort();
    });
}

// A chunk with offset 100 and length 3 takes 9 bytes of the part and gives a file of 103 bytes,
// the first 100 of them zero. Fewer than 6 bytes left cannot hold a header and end the loop.
void PutSparseFile(const std::string& path, std::string_view part) {
    std::vector<ferrimo::test::SparseChunk> chunks;
    uint64_t size = 0;
    while (part.size() >= 6) {
        uint32_t offset = 0;
        uint16_t length = 0;
        std::memcpy(&offset, part.data(), 4);
        std::memcpy(&length, part.data() + 4, 2);
        part.remove_prefix(6);
        if (length > part.size()) break;
        // The sum is taken in 64 bits, since an offset near 4 GiB would wrap in 32 and pass the
        // limit. A chunk that is too far out still has its bytes removed below, so the next header
        // is read at the right place.
        if (offset + uint64_t{length} <= kMaxSparseFileSize) {
            chunks.push_back({offset, std::string(part.substr(0, length))});
            size = std::max<uint64_t>(size, offset + uint64_t{length});
        }
        part.remove_prefix(length);
    }
    if (!ferrimo::test::WriteSparseFile(path, size, chunks)) std::abort();
}

// Offsets and the size must fit in 32 bits, the width of the field they are written to.
std::string SparsePart(uint64_t size, const std::vector<SparseRun>& runs) {
    std::string out;
    auto put = [&](uint64_t offset, std::string_view bytes) {
        const uint32_t at = static_cast<uint32_t>(offset);
        const uint16_t length = static_cast<uint16_t>(bytes.size());
        out.append(reinterpret_cast<const char*>(&at), 4);
        out.append(reinterpret_cast<const char*>(&length), 2);
        out.append(bytes);
    };
    // A run of 70000 bytes at offset 10 becomes 65535 bytes at 10 and 4465 bytes at 65545.
    for (const SparseRun& run : runs) {
        // A run longer than a chunk takes several.
        for (std::size_t done = 0; done < run.bytes.size(); done += 0xFFFF)
            put(run.offset + done, std::string_view(run.bytes).substr(done, 0xFFFF));
    }
    // The closing empty chunk carries the file's size, without which zeros after the last run
    // would be lost.
    put(size, {});
    return out;
}

// Scans for a non-zero byte, then extends the run until 16 zeros in a row or the end. For A, two
// zeros, B and 20 more zeros it gives one run of 4 bytes at 0 and the size 24.
std::string SparsePartOf(std::string_view bytes) {
    constexpr std::size_t kGap = 16;  // zeros kept inside a run
    std::vector<SparseRun> runs;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == 0) {
            ++i;
            continue;
        }
        std::size_t end = i, zeros = 0;
        for (std::size_t k = i; k < bytes.size() && zeros < kGap; ++k) {
            if (bytes[k] == 0) {
                ++zeros;
            } else {
                zeros = 0;
                // Moves only past a non-zero byte, so zeros at the tail of a run are left out; the
                // run holds at least one byte and the outer loop always advances.
                end = k + 1;
            }
        }
        runs.push_back({i, std::string(bytes.substr(i, end - i))});
        i = end;
    }
    return SparsePart(bytes.size(), runs);
}

// With no files the input is split into no parts, which leaves just the folders and their setting.
void FreshCatalogFolder() { PutCatalogParts({}, nullptr, 0); }

// The group is stored in one byte, so only 0 to 255 survive the trip through PutGroupFiles.
FuzzSeed GroupSeed(const std::string& name, int group, const std::vector<std::string>& parts) {
    return {name, std::string(1, static_cast<char>(group)) + JoinParts(parts)};
}

int PutGroupFiles(const uint8_t* data, std::size_t size, int groups,
                  const std::function<const std::vector<std::string>&(int group)>& files,
                  const std::function<void(int group)>& prepare) {
    if (size == 0 || groups <= 0) return -1;
    // With 3 groups, a first byte of 7 picks group 1; a seed's group below the count picks itself.
    const int group = data[0] % groups;
    std::function<void()> prepareGroup;
    // Wrapped only when given: an empty function is what tells PutLaidOut to skip the step. The
    // capture by reference holds because the call happens before this function returns.
    if (prepare) prepareGroup = [&] { prepare(group); };
    PutLaidOut(PlainFiles(files(group)), data + 1, size - 1, {}, 0, prepareGroup);
    return group;
}

FuzzSeed GroupSeedWritten(const std::string& name, int group, const std::vector<std::string>& files,
                          const std::function<void()>& write) {
    return {name, std::string(1, static_cast<char>(group)) + PackWritten(files, write)};
}

// The rest of an overlong line is dropped, not carried on: with maxLength 4, abcdef and g on two
// lines give abcd and g. A newline at the very end adds no empty line.
std::vector<std::string> TextLines(std::string_view text, std::size_t maxLines, std::size_t maxLength) {
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < maxLines) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.emplace_back(text.substr(0, std::min(end, maxLength)));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// Ten bytes give two keys. The bytes are copied in the host's order, and memcpy is used because a
// part may start at any address.
std::vector<int32_t> LittleEndianKeys(std::string_view part, std::size_t maxKeys) {
    std::vector<int32_t> keys;
    for (std::size_t at = 0; at + 4 <= part.size() && keys.size() < maxKeys; at += 4) {
        int32_t key;
        std::memcpy(&key, part.data() + at, 4);
        keys.push_back(key);
    }
    return keys;
}

// A file of 100 bytes with entries of 32 gives 3 + 1 = 4. An unreadable file or an entry size of 0
// gives 1, whatever the cap. The cap must not be negative, as it is compared unsigned.
int32_t EntriesToRead(const fs::path& path, std::size_t entrySize, int32_t cap) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || entrySize == 0) return 1;
    return static_cast<int32_t>(std::min<uintmax_t>(size / entrySize + 1, static_cast<uintmax_t>(cap)));
}

// Looks at no byte beyond size, and traps so that the process dies by a signal at the faulty
// buffer.
void CheckTerminated(const char* text, std::size_t size) {
    if (!std::memchr(text, '\0', size)) __builtin_trap();
}

std::string ReadWholeFile(const fs::path& path) {
    std::string bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return bytes;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
    std::fclose(in);
    return bytes;
}

// Empties the working folder first, so the caller's earlier files there are gone. The names are
// read relative to it after write returns.
std::string PackWritten(const std::vector<std::string>& names, const std::function<void()>& write) {
    FreshWorkFolder();
    write();
    std::vector<std::string> parts;
    for (const std::string& name : names) parts.push_back(ReadWholeFile(name));
    return JoinParts(parts);
}

fs::path SourceFolder() {
    const char* env = std::getenv("FERRIMO_SOURCE_DIR");
    // An empty variable counts as unset and falls back to the folder fixed at build time.
    return env && *env ? fs::path(env) : fs::path(FERRIMO_SOURCE_DIR);
}

}  // namespace ferrimo::fuzz

// Every target's own entry point is built under this name (tests/fuzz's
// CMakeLists.txt); the frame's LLVMFuzzerTestOneInput runs it with the write
// guard armed, in the private folder.
extern "C" int FerrimoFuzzTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Has to precede the guard: while armed with no folder set, the guard aborts on the first
    // folder creation.
    ferrimo::fuzz::MakePrivateFolder();
    ferrimo::fuzz::WriteGuardScope guard;
    return FerrimoFuzzTestOneInput(data, size);
}

// libFuzzer calls this before anything else: -write_seeds=DIR writes the
// target's seeds and ends the run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    constexpr std::string_view flag = "-write_seeds=";
    for (int i = 1; i < *argc; ++i) {
        std::string_view arg((*argv)[i]);
        // Exits with the result of WriteSeeds as status; std::exit also runs the handler that
        // removes the private folder.
        if (arg.substr(0, flag.size()) == flag) std::exit(ferrimo::fuzz::WriteSeeds((*argv)[i] + flag.size()));
    }
    return 0;
}
