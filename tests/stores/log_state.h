// What the log tests compare: every file under "user/log" with its bytes.
#pragma once

#include <filesystem>
#include <map>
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

}  // namespace ferrimo::test
