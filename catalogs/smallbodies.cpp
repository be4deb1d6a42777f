/*
 * Holds the folder prefixes of the minor-planet and comet files in static buffers, builds file
 * paths from the first of them, and compares small-body names and element epochs. Setting or
 * resetting the folders changes the prefixes, the available flag and the generation count
 * together, so a module that caches file contents can compare counts to see that they are out of
 * date.
 */
#include "catalogs/smallbodies.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "astro/stringutil.h"

namespace {

char g_minorPlanetFolder[kSmallBodyFolderSize];
char g_elementsFolder[kSmallBodyFolderSize];
int g_available;
uint32_t g_folderGeneration;

// Holds a 63-character folder, the longest file name and ".bin".
char g_smallBodyPath[128];

constexpr const char* kFileNames[6] = {"mp_data", "mp_names", "mp_alpha", "comets", "cnames", "limits"};

void SetFolder(char (&prefix)[kSmallBodyFolderSize], const char* text) {
    // The caller measured the text; one byte stays free for the '/'.
    CopyBounded(prefix, text, sizeof prefix - 1);
    // The length stays right because replacing backslashes does not change it. With at most 62
    // characters the '/' lands at index 62 at the latest and the NUL at 63, the last byte.
    const std::size_t n = std::strlen(prefix);
    ReplaceBackslashes(prefix);
    if (n == 0 || prefix[n - 1] != '/') {
        prefix[n] = '/';
        prefix[n + 1] = '\0';
    }
}

}  // namespace

void SetMinorPlanetFolders(const char* minorPlanetFolder, const char* elementsFolder) {
    // New folders may hold other limits: read them again on first use.
    ++g_folderGeneration;
    if (!minorPlanetFolder || !elementsFolder ||
        strnlen(minorPlanetFolder, kSmallBodyFolderMaxText + 1) > kSmallBodyFolderMaxText ||
        strnlen(elementsFolder, kSmallBodyFolderMaxText + 1) > kSmallBodyFolderMaxText) {
        // The reset raises the generation count a second time, which does no harm because only a
        // changed count matters.
        ResetMinorPlanetFolders();
        return;
    }
    SetFolder(g_minorPlanetFolder, minorPlanetFolder);
    SetFolder(g_elementsFolder, elementsFolder);
    g_available = 1;
}

void ReplaceBackslashes(char* text) {
    if (!text) return;
    for (; *text; ++text) {
        if (*text == '\\') *text = '/';
    }
}

const char* BuildSmallBodyFilePath(int kind) {
    // Cleared first, so a bad kind returns an empty text and not the path of the call before.
    g_smallBodyPath[0] = '\0';
    if (kind < 0 || kind > 5) return g_smallBodyPath;
    std::snprintf(g_smallBodyPath, sizeof g_smallBodyPath, "%s%s.bin", g_minorPlanetFolder, kFileNames[kind]);
    return g_smallBodyPath;
}

const char* GetMinorPlanetFolder() { return g_minorPlanetFolder; }
const char* GetMinorPlanetElementsFolder() { return g_elementsFolder; }
int IsSmallBodyCatalogAvailable() { return g_available; }

void ResetMinorPlanetFolders() {
    g_minorPlanetFolder[0] = '\0';
    g_elementsFolder[0] = '\0';
    g_available = 0;
    g_smallBodyPath[0] = '\0';
    ++g_folderGeneration;
}

uint32_t SmallBodyFolderGeneration() { return g_folderGeneration; }

namespace {

// Independent of the locale: bytes outside 'a' to 'z', accented letters included, stay as they
// are.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view CutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::string SmallBodyTextKey(std::string_view text) {
    text = CutTrailingBlanks(text);
    std::string key(text);
    for (char& c : key) c = UpperAscii(c);
    return key;
}

bool SameSmallBodyText(std::string_view a, std::string_view b) {
    a = CutTrailingBlanks(a);
    b = CutTrailingBlanks(b);
    // Lengths are compared after the cut, so "Ceres  " equals "CERES"; leading blanks still count.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

// 3e-10 of a century of 36525 days is about 0.95 seconds. An epoch that is not a number equals
// none, not even itself.
bool IsSameElementEpoch(double a, double b) { return std::fabs(a - b) < 3e-10; }
