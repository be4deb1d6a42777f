// The one file-open function of the program and the path translation behind
// it: "X:" drive paths are mapped through the drive table (drives D to Z, set
// by the FERRIMO_DRIVES setting, e.g. "E=/media/cdrom;F=/x"), '\' becomes '/',
// and a name is found whatever its letter case on disk when the exact name is
// missing (looked up afresh every time: nothing of a folder is kept).
// Text-mode streams (no 'b' in the mode) turn CRLF into LF on reading.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The one owner of a stream opened for reading (or written without a check of
// its close): closes it with fclose when it goes out of scope.
struct StdioCloser {
    void operator()(FILE* file) const {
        if (file) std::fclose(file);
    }
};
using UniqueFile = std::unique_ptr<FILE, StdioCloser>;

// Opens path with the C stdio mode ("rb", "r+b", "wb", "w+b", "r", "a", ...).
// nullptr (errno set) when the file cannot be opened or its drive is not mapped.
FILE* PlatformFopen(const char* path, const char* mode);

// The number of PlatformFopen calls since the process started, successful or
// not: tests read it to check that a step opens no file.
unsigned long long PlatformFopenCount();

// remove() and rename() on program paths; 0 on success, -1 (errno set) on
// failure. Remove refuses a read-only file (EACCES) as the platform does;
// rename replaces an existing file of the new name in one step.
int PlatformRemove(const char* path);
int PlatformRename(const char* from, const char* to);
// The same onto a name the caller makes itself (its own file's final name):
// from is found whatever its letter case, to is taken as spelled (its
// folders found whatever their case), so that its folder is never read to
// look for it under another case.
int PlatformRenameAsSpelled(const char* from, const char* to);

// Opens ("wb" or "w+b") a file that the caller names and makes itself, such
// as its own temporary file beside a store: the folders of the path are found
// whatever their letter case, the name itself is taken as spelled and never
// looked for under another case. nullptr (errno set) on failure.
FILE* PlatformCreateAsSpelled(const char* path, const char* mode);

// Starts the write-back of what the file holds to the disk without waiting
// for it (a later sync then waits for writes already under way): 1 when it
// was started, 0 when the system cannot (nothing is lost: the sync still
// writes everything). The stream is flushed first.
int PlatformStartWriteBack(FILE* file);

// The number of folders read whole, since the process started, to find a name
// under another letter case: a name of up to six letters is found by probing
// its spellings and never reads its folder (tests and benchmarks check it).
unsigned long long PlatformFolderReadCount();

// The host path for a program path: drive letter mapped, separators turned
// into '/', every existing component matched ignoring letter case (components
// that do not exist are kept as given). Returns false for a drive letter that
// is not mapped (out is then empty).
bool TranslatePlatformPath(const char* path, std::string* out);
// The same for a name the caller makes itself (as PlatformCreateAsSpelled
// takes it): the folders matched ignoring letter case, the last component
// taken as spelled, so that its folder is never read to look for it.
bool TranslatePlatformPathAsSpelled(const char* path, std::string* out);

// Whether a file, folder or link is there under the host path that
// TranslatePlatformPath (TranslatePlatformPathAsSpelled with asSpelled)
// gives; a name there as spelled is told by one look at it.
bool PlatformNameExists(const char* path, bool asSpelled);

// TranslatePlatformPath (TranslatePlatformPathAsSpelled with asSpelled) and
// a stat() of the host path found, in one: where the name is there as
// spelled, one look at it tells both. 1 translated and found (*st filled);
// 0 translated but not found, or stat() failed (errno set); -1 for a drive
// letter that is not mapped.
int TranslatePlatformPathAndStat(const char* path, bool asSpelled, std::string* out, struct stat* st);

// The names in a folder (a program path) as the disk spells them, without
// "." and "..", and the folder's stamp (its stat): false when the folder
// cannot be read, or its stamp moved while it was read.
bool PlatformFolderNames(const char* folder, std::vector<std::string>* names, struct stat* stamp);
// A name as the platform compares names ignoring letter case: its ASCII
// letters in lower case (no other character is folded).
std::string PlatformFoldedName(std::string_view name);

// The host folder of drive letter (either case), or nullptr when the drive is
// not mapped. Only D to Z can be mapped.
const char* GetDriveFolder(char letter);

// Maps (folder non-null) or unmaps (folder null) a drive letter D to Z;
// returns false for any other letter.
bool SetDriveFolder(char letter, const char* folder);

// Returns the drive table to what the FERRIMO_DRIVES setting says (read again now).
void ResetDrivesForTest();
