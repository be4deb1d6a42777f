/*
 * Turns the eight lines of an ini file into checked paths and hands them on group by group.
 * LoadDataFolders reads each line into a shared buffer, resolves a leading '#', and has
 * CheckFolderLine strip and test the result; a group goes out once its last line has passed. Two
 * further functions open the same file just to tell whether, or why not, it can be read.
 */
#include "shell/state/datafolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "astro/ephemdata.h"
#include "catalogs/access.h"
#include "catalogs/smallbodies.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"

namespace {

// A line holds at most 63 characters as read (its line end included).
constexpr int kLineBytes = 64;

// The working buffer: three lines, reused by each group; the receivers copy
// what they keep.
char g_lines[3][kLineBytes];

}  // namespace

int CheckFolderLine(char* line) {
    if (!line) return 0;
    size_t n = strnlen(line, kLineBytes);
    // A bare line end has n = 1 and is refused; "D:/cat\n" has n = 7, and clearing line[6] leaves
    // "D:/cat".
    if (n < 2) return 0;
    line[n - 1] = 0;
    return GetFileAttributesA(line) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

char FindDataDrive() {
    for (char drive = 'D'; drive <= 'Z'; ++drive) {
        char marker[32];
        std::snprintf(marker, sizeof marker, "%c:/noctivue2.id", drive);
        if (GetFileAttributesA(marker) != INVALID_FILE_ATTRIBUTES) return drive;
    }
    return 0;
}

namespace {

FILE* OpenDataFolderList(const char* baseName) {
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s.ini", baseName ? baseName : "");
    return PlatformFopen(name, "r");
}

}  // namespace

int DataFolderListOpens(const char* baseName) {
    UniqueFile ini{OpenDataFolderList(baseName)};
    return ini.get() ? 1 : 0;
}

std::string DataFolderListProblem(const char* baseName) {
    // Cleared first, so that an error left by an earlier call is not reported as this open's.
    errno = 0;
    UniqueFile ini{OpenDataFolderList(baseName)};
    if (ini.get() || errno == ENOENT) return {};
    return PlatformFileErrorText(errno ? errno : EIO);
}

int LoadDataFolders(const char* baseName) {
    UniqueFile ini{OpenDataFolderList(baseName)};
    if (!ini.get()) return 0;
    char drive = 0;
    // Groups of lines 1-3, 4-6 and 7-8.
    const int groupSizes[3] = {3, 3, 2};
    for (int group = 0; group < 3; ++group) {
        for (int i = 0; i < groupSizes[group]; ++i) {
            char* line = g_lines[i];
            std::memset(line, 0, kLineBytes);
            if (!std::fgets(line, kLineBytes, ini.get())) return 0;
            if (line[0] == '#') {
                // The drives are searched at the first '#' and the letter kept for later lines; a
                // list without '#' needs no disc.
                if (!drive) {
                    drive = FindDataDrive();
                    if (!drive) return 0;
                }
                // One character is replaced, so the line brings its own colon: with drive 'E',
                // "#:/cat" becomes "E:/cat".
                line[0] = drive;
            }
            if (!CheckFolderLine(line)) return 0;
        }
        switch (group) {
            case 0: SetCatalogFolders(g_lines[0], g_lines[1], g_lines[2]); break;
            case 1: SetSecondDataFolders(g_lines[0], g_lines[1], g_lines[2]); break;
            default:
                SetMinorPlanetFolders(g_lines[0], g_lines[1]);
                LoadEphemerisData(g_lines[0]);
                break;
        }
    }
    return 1;
}
