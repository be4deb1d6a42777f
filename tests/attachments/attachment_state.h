// What the fault tables of the links and images stores compare: every file
// below the folders named, the class indexes and registries as their counted
// part (their stale tails are never read), everything else whole. A crash may
// stop an operation that writes several files between two of them, so in
// crash mode each file on its own must be old or new.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/disk/faultdisk.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

using FileStates = std::map<std::string, std::string>;

// Folders are walked whole; a plain file stands for itself.
inline FileStates FilesBelow(const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    FileStates files;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!fs::exists(folder)) continue;
        if (!fs::is_directory(folder)) {
            files[folder] = ReadFileBytes(folder);
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
            const std::string path = entry.path().generic_string();
            const std::string name = entry.path().filename().string();
            if (entry.is_directory()) {
                files[path] = "<folder>";
            } else if (name == "index.bin") {
                files[path] = CountedState32(path, 9, 5, 4);
            } else if (name == "registry.bin") {
                files[path] = CountedState32(path, 4, 0, 46);
            } else {
                files[path] = ReadFileBytes(path);
            }
        }
    }
    return files;
}

inline std::string Serialize(const FileStates& files) {
    std::string text;
    for (const auto& [path, bytes] : files) text += path + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
    return text;
}

inline FileStates Parse(const std::string& text) {
    FileStates files;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nameEnd = text.find('\0', at);
        const std::size_t sizeEnd = text.find('\0', nameEnd + 1);
        const std::size_t size = std::stoul(text.substr(nameEnd + 1, sizeEnd - nameEnd - 1));
        files[text.substr(at, nameEnd - at)] = text.substr(sizeEnd + 1, size);
        at = sizeEnd + 1 + size;
    }
    return files;
}

inline std::string StateBelow(const std::vector<std::string>& folders) { return Serialize(FilesBelow(folders)); }

// A temporary file of a replacement ("<file>.tmp", "<file>T") or a part of a
// backup in the making, which a crash may leave behind.
inline bool IsLeftover(const std::string& path) {
    return path.ends_with(".tmp") || path.ends_with("T") || path.find(".partial") != std::string::npos;
}

// After a crash: every file (leftovers aside) holds its old or its new
// contents, or is missing where it was missing before or after.
inline bool EachFileOldOrNew(int mode, const std::string& before, const std::string& after, const std::string& now) {
    if (mode != kStoreFaultCrash) return false;
    const FileStates old = Parse(before), fresh = Parse(after), present = Parse(now);
    std::vector<std::string> paths;
    for (const FileStates* files : {&old, &fresh, &present})
        for (const auto& entry : *files) paths.push_back(entry.first);
    for (const std::string& path : paths) {
        if (IsLeftover(path)) continue;
        auto get = [&](const FileStates& files) {
            const auto it = files.find(path);
            return it == files.end() ? std::string("<missing>") : it->second;
        };
        const std::string here = get(present);
        if (here != get(old) && here != get(fresh)) return false;
    }
    return true;
}

// After a crash while an object gets its first entry: its file may stand
// with its three head lines only (created, the line not yet appended); such
// a file counts as missing, every other file must be old or new.
inline bool EachFileOldOrNewOrHeadOnly(int mode, const std::string& before, const std::string& after,
                                       const std::string& now) {
    FileStates present = Parse(now);
    std::erase_if(present, [](const auto& entry) {
        const std::string& bytes = entry.second;
        return entry.first.ends_with(".dat") && bytes.starts_with("55555\nVER 2.0f\n") &&
               std::count(bytes.begin(), bytes.end(), '\n') == 3 && bytes.ends_with('\n');
    });
    return EachFileOldOrNew(mode, before, after, Serialize(present));
}

}  // namespace ferrimo::test
