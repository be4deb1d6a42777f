// Kernel services of our Win32-shaped platform layer: last error, system and
// local time (a settable clock and time-zone bias for tests), FILETIME
// conversions, file attributes, find-first/next over a folder, deleting files
// and folders, named mutexes seen across processes, the module file name and
// the drive table. Paths go through the drive table and case matching of
// platform/kernel/fileio.h.
#pragma once

#include "platform/kernel/fileio.h"
#include "platform/kernel/wintypes.h"

// ---- errors ---------------------------------------------------------------
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L

DWORD GetLastError();
void SetLastError(DWORD error);

// ---- time -----------------------------------------------------------------
typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1 = January
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;
typedef const SYSTEMTIME* LPCSYSTEMTIME;
static_assert(sizeof(SYSTEMTIME) == 16);

// 100-nanosecond intervals since 1601-01-01 00:00 UTC, in two 32-bit halves
// (a file-format field in several records, so 8 bytes with 4-byte alignment).
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;
typedef const FILETIME* LPCFILETIME;
static_assert(sizeof(FILETIME) == 8);

// Current UTC time / local time (UTC minus the time-zone bias).
void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);

// Fails (FALSE, ERROR_INVALID_PARAMETER) for a field out of range; the day of
// the week is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME fileTime);
// Fails for a value of 0x8000000000000000 or more; fills the day of the week.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME time);
// Shift by the current time-zone bias (the bias of now, as the platform does,
// not the one in force at the given instant).
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// -1, 0 or 1 as the first is earlier, equal or later.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Milliseconds since the process started.
DWORD GetTickCount();

// Tests: a fixed UTC clock (null: the machine's clock again) and the
// time-zone bias in minutes (UTC = local + bias; 300 for EST).
void SetSystemTimeForTest(const SYSTEMTIME* utc);
void SetTimeZoneBiasForTest(LONG biasMinutes);
// The time-zone bias now in force, in minutes.
LONG GetTimeZoneBiasMinutes();

// ---- files and folders ----------------------------------------------------
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(0xFFFFFFFF))

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Attributes of a file or folder: READONLY (a file without write permission),
// HIDDEN (a name beginning with '.'), DIRECTORY, REPARSE_POINT (a symbolic
// link, which is never followed), or NORMAL when none applies.
// INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD GetFileAttributesA(LPCSTR path);
// Only READONLY has an effect (it clears or restores write permission).
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

// Lists the entries of a folder matching the last component of pattern ('*'
// and '?', letter case ignored; "*.*" matches every name), "." and ".."
// included, in name order. INVALID_HANDLE_VALUE when nothing matches.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

// Deletes a file (or a symbolic link); refuses folders and read-only files.
BOOL DeleteFileA(LPCSTR path);
// Removes an empty folder (a symbolic link to a folder is removed as a link).
BOOL RemoveDirectoryA(LPCSTR path);
// Creates one folder; its parent must exist.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
// Renames a file or folder; fails when the new name exists.
BOOL MoveFileA(LPCSTR existing, LPCSTR newName);
// The working folder's full (host) path into out: its length; when it does
// not fit in size characters with the NUL, the size it needs (out untouched);
// 0 when it cannot be had.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR out);

// ---- handles, mutexes -----------------------------------------------------
// A named mutex is held by a lock file in the runtime folder, so a second
// process (or a second create in this one) sees ERROR_ALREADY_EXISTS while
// the first handle stays open.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE handle);

// The runtime folder of the lock files: FERRIMO_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/ferrimo, else <temp>/ferrimo-<uid>. A named mutex makes it
// (mode 0700) when it is missing, and uses one that is there only when it is
// a folder (not a link) owned by the user that no one else can write to;
// otherwise, or when the lock file cannot be opened or locked, CreateMutexA
// fails (null, ERROR_ACCESS_DENIED or the file's error) and GetMutexTrouble
// says why.
const char* GetKernelRuntimeFolder();
// Why a folder of that owner and mode (as stat gives them) is no runtime
// folder for user: "it is not a folder", "it belongs to another user",
// "other users can write to it"; "" when it is one.
std::string RuntimeFolderTrouble(unsigned owner, unsigned mode, unsigned user);
// Why the last CreateMutexA of a name failed ("the runtime folder /tmp/x
// cannot be used: it is a link", "the lock file ... cannot be opened (...)"),
// "" when it did not.
std::string GetMutexTrouble();
// Tests: the runtime folder from now on (ResetKernelForTest gives the
// process's own again).
void SetKernelRuntimeFolderForTest(const char* folder);

// ---- module, drives -------------------------------------------------------
// The program file's full name, with '\' as separator as the platform gives
// it. Copies at most size - 1 characters and the NUL; returns the length
// copied (size and ERROR_INSUFFICIENT_BUFFER when it was cut).
DWORD GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size);
// Tests: the name GetModuleFileNameA reports (null: the real one).
void SetModuleFileNameForTest(const char* name);

// Bit n set for each mapped drive letter 'A' + n (see fileio.h).
DWORD GetLogicalDrives();

int MulDiv(int number, int numerator, int denominator);

// Global and local memory.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Counted: tests can make the n-th allocation fail (platform/user/winuser_inspect.h).
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID WINAPI GlobalLock(HGLOBAL mem);
BOOL WINAPI GlobalUnlock(HGLOBAL mem);
HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
SIZE_T WINAPI GlobalSize(HGLOBAL mem);
HGLOBAL WINAPI GlobalHandle(LPCVOID pointer);
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags);
LPVOID WINAPI LocalLock(HLOCAL mem);
BOOL WINAPI LocalUnlock(HLOCAL mem);
HLOCAL WINAPI LocalFree(HLOCAL mem);
SIZE_T WINAPI LocalSize(HLOCAL mem);

// Returns the kernel part to its start state: handles closed, last error 0,
// the machine's clock with a bias of 0 (UTC), the real module name, the drive
// table as FERRIMO_DRIVES says, and a runtime folder of this process's own
// (so parallel test processes do not see each other's mutexes; a forked child
// shares it).
void ResetKernelForTest();
