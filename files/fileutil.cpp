// File and folder utilities (see fileutil.h).
#include "files/fileutil.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"

namespace {

// The size of a regular file that can be opened for reading, in 64 bits;
// false when it cannot be opened or is not a regular file.
bool FileSize64(const char* path, uint64_t* size) {
    if (!path) return false;
    UniqueFile f(PlatformFopen(path, "rb"));
    if (!f) return false;
    struct stat st;
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

std::string Join(const char* folder, const char* name) {
    std::string path = folder;
    path += '/';
    path += name;
    return path;
}

}  // namespace

int FileExists(const char* path) { return StoreFileExists(path); }

int EnsureDirectory(const char* path) {
    if (!path) return 0;
    if (FileExists(path)) return 1;
    return StoreMakeFolder(path);
}

uint32_t GetFileSizeByName(const char* path) {
    uint64_t size = 0;
    if (!FileSize64(path, &size)) return 0;
    return static_cast<uint32_t>(size & 0xFFFFFFFFu);
}

int CopyFileContents(const char* source, const char* destination) {
    if (!source || !destination) return 0;
    // Nothing to copy: 2, before the destination is looked at.
    uint64_t size = 0;
    if (!FileSize64(source, &size) || size == 0) return 2;
    // A read-only or folder destination is refused as opening it for writing would be.
    DWORD attributes = GetFileAttributesA(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return 0;
    // The copy itself goes through the store-file layer: 4,096-byte chunks into
    // a temporary file that replaces the destination only when it is whole.
    return StoreCopyFile(source, destination);
}

std::vector<std::string> ListPlainFiles(const char* folder, const char* pattern) {
    std::vector<std::string> names;
    if (!folder || !pattern) return names;
    std::string search = Join(folder, pattern);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(search.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_REPARSE_POINT;
    do {
        if (data.dwFileAttributes & notPlain) continue;
        names.emplace_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

int CopyDirectoryFiles(const char* source, const char* destination) {
    if (!source || !destination) return 0;
    for (const std::string& name : ListPlainFiles(source, "*")) {
        std::string from = Join(source, name.c_str());
        std::string to = Join(destination, name.c_str());
        if (CopyFileContents(from.c_str(), to.c_str()) == 0) return 0;
    }
    return 1;
}

std::string SignedFileNumber(uint32_t number, int minDigits) {
    // As "%.*d" prints it, without the formatter (a path is made per look-up).
    const bool negative = static_cast<int32_t>(number) < 0;
    const uint32_t magnitude = negative ? 0u - number : number;
    char digits[10];
    const std::size_t count = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr -
                                                       digits);
    std::string text;
    if (negative) text += '-';
    if (magnitude == 0 && minDigits == 0) return text;  // a precision of 0 prints no digit of 0
    if (minDigits > 0 && static_cast<std::size_t>(minDigits) > count)
        text.append(static_cast<std::size_t>(minDigits) - count, '0');
    text.append(digits, count);
    return text;
}
