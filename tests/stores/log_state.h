// What the log tests compare: every file under "user/log" with its bytes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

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
        for (const auto& [path, bytes] : *files) {
            if (bytes == "<folder>")
                std::filesystem::create_directories(path);
            else
                WriteFileBytes(path, bytes);
        }
    };
}

}  // namespace ferrimo::test
