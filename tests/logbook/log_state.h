// What the log tests compare: every file under "user/log" with its bytes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/fault_table.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

// Path (relative to the working folder) to bytes, folders as "<folder>".
inline std::map<std::string, std::string> LogFiles(const std::string& root = "user/log") {
    std::map<std::string, std::string> files;
    std::error_code error;
    if (!std::filesystem::exists(root, error)) return files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root, error)) {
        const std::string path = item.path().generic_string();
        files[path] = item.is_directory() ? std::string("<folder>") : ReadFileBytes(item.path());
    }
    return files;
}

// The same as one text, for byte-for-byte comparisons of the whole store.
inline std::string LogTree(const std::string& root = "user/log") {
    std::string text;
    for (const auto& [path, bytes] : LogFiles(root)) text += path + "\n" + bytes + "\n";
    return text;
}

// A fault-table case of a store below "user" that is one change: run in
// every fault mode, it must leave every file and folder under "user" old or
// new after the next start's recovery.
inline StoreOpCase UserTreeChangeCase(const char* name, std::function<void()> setup, std::function<int()> run) {
    StoreOpCase op;
    op.name = name;
    op.setup = std::move(setup);
    op.run = std::move(run);
    op.state = [] { return LogTree("user"); };
    op.journaled = true;
    return op;
}

// Writes files as LogFiles lists them back into the working folder with plain
// writes (no sync per file): a store that a fault table sets up again before
// every run, made once by the store itself. False when a write fails.
inline bool WriteLogFiles(const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) {
        std::error_code error;
        if (bytes == "<folder>" ? !std::filesystem::create_directories(path, error) && error
                                : !WriteFileBytes(path, bytes))
            return false;
    }
    return true;
}

// Checks an index file's bytes as a crash may leave them: the count lies
// within the file, and the counted entries are sorted by class, then key
// (both signed), with at most one entry standing beside a copy of itself (an
// insert stopped half way). Empty when it holds, else what is wrong. The
// counted entries go to *keys as {class, key} when given.
inline std::string LogIndexProblem(const std::string& bytes, std::vector<std::array<int32_t, 2>>* keys = nullptr) {
    if (bytes.size() < 4) return "shorter than its count";
    const uint64_t count = GetU32(bytes, 0);
    if (4 + 12 * count > bytes.size()) return "count " + std::to_string(count) + " beyond the file";
    std::vector<std::array<int32_t, 2>> read;
    int copies = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(4 + 12 * i);
        const std::array<int32_t, 2> entry{static_cast<int32_t>(GetU32(bytes, at + 4)),
                                           static_cast<int32_t>(GetU32(bytes, at))};
        if (!read.empty() && entry < read.back()) return "entry " + std::to_string(i) + " out of order";
        if (!read.empty() && entry == read.back() && ++copies > 1) return "more than one entry twice";
        read.push_back(entry);
    }
    if (keys) *keys = std::move(read);
    return {};
}

// LogIndexProblem of every index file under root: empty, or the first file
// at fault with what is wrong.
inline std::string LogIndexProblems(const std::string& root = "user/log") {
    for (const auto& [path, bytes] : LogFiles(root)) {
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".idx") != 0) continue;
        const std::string problem = LogIndexProblem(bytes);
        if (!problem.empty()) return path + ": " + problem;
    }
    return {};
}

// A fault-table setup that builds the files of the working folder once and
// writes them again on every later run.
inline std::function<void()> CachedLogSetup(std::function<void()> build) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    return [build, files] {
        std::filesystem::create_directories("user");
        if (files->empty()) {
            build();
            *files = LogFiles(".");
            return;
        }
        WriteLogFiles(*files);
    };
}

}  // namespace ferrimo::test
