// The built-in minor-planet and comet catalogs of the data disc: where their
// files lie ("noctivue.ini" lines 7 and 8) and how a file kind becomes a path.
#pragma once

#include <cstddef>

constexpr std::size_t kSmallBodyFolderSize = 64;     // 63 characters and the NUL
constexpr std::size_t kSmallBodyFolderMaxText = 62;  // longest text accepted (room for the '/')

// File kinds of the minor-planet folder.
enum SmallBodyFileKind : int {
    kSmallBodyData = 0,         // "mp_data"
    kSmallBodyNames = 1,        // "mp_names"
    kSmallBodyAlpha = 2,        // "mp_alpha"
    kSmallBodyComets = 3,       // "comets"
    kSmallBodyCometNames = 4,   // "cnames"
    kSmallBodyLimits = 5        // "limits"
};

// Sets the minor-planet folder and the elements folder: every '\' becomes '/'
// and a '/' is appended when a folder is empty or does not end in one; the
// catalogs become available. A null text or one longer than 62 characters
// leaves both folders unset and the catalogs unavailable.
void SetMinorPlanetFolders(const char* minorPlanetFolder, const char* elementsFolder);

// In place: every '\' becomes '/'.
void ReplaceBackslashes(char* text);

// "<minor-planet folder><name of kind>.bin" in one static buffer that the
// next call overwrites; an empty text for a kind outside 0..5.
const char* BuildSmallBodyFilePath(int kind);

// The two folder prefixes (empty while unset) and the "available" flag.
const char* GetMinorPlanetFolder();
const char* GetMinorPlanetElementsFolder();
int IsSmallBodyCatalogAvailable();

// Returns the folder state to its start (unset, unavailable). For tests.
void ResetMinorPlanetFolders();
