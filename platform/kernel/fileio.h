// The one file-open function of the program and the path translation behind
// it: "X:" drive paths are mapped through the drive table (drives D to Z, set
// by the FERRIMO_DRIVES setting, e.g. "E=/media/cdrom;F=/x"), '\' becomes '/',
// and a name is found whatever its letter case on disk when the exact name is
// missing (looked up afresh every time: nothing of a folder is kept).
// Text-mode streams (no 'b' in the mode) turn CRLF into LF on reading.
#pragma once

#include <sys/stat.h>

#include <cerrno>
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
// A mode that opens the file as it is ("r", "r+") opens only a plain file
// (or a folder, as the host's stdio does), without waiting at the open: a
// FIFO, a device or a socket at the name is refused (kPlatformNotPlainFile).
FILE* PlatformFopen(const char* path, const char* mode);

// The errno of an open for reading refused because the name holds a FIFO, a
// device or a socket (what an open of a socket gives, too).
inline constexpr int kPlatformNotPlainFile = ENXIO;
// The reason of a failed open or read, for a message: "not a plain file"
// for kPlatformNotPlainFile, else the system's text.
const char* PlatformFileErrorText(int error);

// Opens path for reading as PlatformFopen(path, "rb") finds it (the name as
// spelled first, then under other letter cases), as a plain descriptor with
// no stream: for readers that take a small file in a positioned read or two.
// As PlatformFopen, it refuses a FIFO, a device or a socket.
// The read leaves the access time of the caller's own files as it was.
// The descriptor (closed on exec; the caller closes it), or -1 (errno set).
int PlatformOpenForReading(const char* path);

// Reads up to size bytes at offset of an open descriptor in positioned reads
// (the descriptor's position does not move), read after read until size
// bytes are there or the file ends; a read cut short by a signal is made
// again. The bytes read (fewer at the end of the file); *failed (when given)
// tells whether a read failed, which ends it there.
std::size_t PlatformReadAt(int fd, int64_t offset, void* buffer, std::size_t size, bool* failed = nullptr);

// The number of PlatformFopen and PlatformOpenForReading calls since the
// process started, successful or not: tests read it to check that a step
// opens no file.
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

// The same with host paths the caller has translated itself (a layer that
// keeps what it found of the names it looked up): no name is looked up.
int PlatformRenameHosts(const char* hostFrom, const char* hostTo);
// Opens a host path that the caller has translated itself, as PlatformFopen
// opens a program path (the same modes, text mode included): no name is
// looked up.
FILE* PlatformFopenHost(const char* host, const char* mode);

// Opens path for appending as text (mode "a"), created when missing, without
// following a link at its name (ELOOP) and only when it is a plain file
// (kPlatformNotPlainFile; EISDIR for a folder). nullptr (errno set) on
// failure.
FILE* PlatformAppendNoFollow(const char* path);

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

// The host path of name (one component) in hostFolder, a folder the caller
// has translated itself ("." for the working folder): as TranslatePlatformPath
// finds a path's last part, as spelled when it is there, else the smallest
// other spelling that is there, else as given; with asSpelled taken as given
// (TranslatePlatformPathAsSpelled). *named: 1 when the name is there (a link
// as itself), 0 when it is under no spelling, -1 when not looked at.
void TranslatePlatformNameIn(const std::string& hostFolder, const std::string& name, bool asSpelled, std::string* host,
                             int* named);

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

// stat(), lstat() and fstat() of a host path or open file for a stamp to
// keep beside what is read of it (0 on success, -1 as they fail), telling
// in *settled whether every later change is sure to move the stamp. File
// systems stamp changes with a clock that moves by ticks (or by whole
// seconds), and even one that gives finer times to a file looked at does
// not always: every change within one tick may keep the times. A stamp is
// settled when its change and modification times are older than that clock
// was just before the look by more than a tick; a change made after the
// look then gets later times.
int PlatformStatStamp(const char* host, struct stat* st, bool* settled);
int PlatformLstatStamp(const char* host, struct stat* st, bool* settled);
int PlatformFstatStamp(int fd, struct stat* st, bool* settled);
// The rule: the times of st against the coarse real-time clock read before
// it was taken. Whole seconds (no nanoseconds: a file system that keeps
// seconds, or two of them) must be two seconds older, others 20
// milliseconds (a few ticks of the clock, or of a file system that keeps
// hundredths).
bool PlatformStampTimesSettled(const struct stat& st, const struct timespec& before);
// For tests that count what a kept stamp saves: with at once set, every stamp
// looked at counts as settled, as though the settling time had passed since
// each file's last change, so that the count does not move with the clock.
// A change within the tick of a file's last change may then keep its stamp:
// a test that sets it changes no file behind the program's back while it is
// set. Off in the program, the benchmarks and every test that does not set
// it (ScopedStampsSettleAtOnce in the tests' fixtures).
void PlatformSetStampsSettleAtOnce(bool atOnce);
bool PlatformStampsSettleAtOnce();

// The names in a folder (a program path) as the disk spells them, without
// "." and "..", and the folder's stamp (its stat): false when the folder
// cannot be read, or its stamp moved while it was read. *settled (when
// given) tells whether the stamp is settled (see PlatformStatStamp): the
// names are sure to be all of them only then.
bool PlatformFolderNames(const char* folder, std::vector<std::string>* names, struct stat* stamp,
                         bool* settled = nullptr);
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
