// The import log "ferrimo.log": open from the moment the tabs are set up until
// the main window is destroyed; the import workers add their warnings and
// errors with WriteImportLog. While it is not open, lines are dropped.
// When the log cannot be opened or a line cannot be written, the user is told
// once, at the first line that is lost, where the log was looked for and why
// it cannot be written; the result boxes then do not send the user to it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr const char kImportLogPath[] = "ferrimo.log";

// The open log, or null.
extern FILE* ImportLog;

// Opens "ferrimo.log" for appending as text (an open log is kept). 1 when the
// log is open afterwards, else 0 (lines are then dropped, and the first one
// tells the user).
int OpenImportLog();
// Closes the log if it is open.
void CloseImportLog();
// Writes one formatted line (printf style; the caller's text ends with "\n"
// as it wants it). Dropped while the log is not open. The echo, when set,
// sees every line written.
void WriteImportLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 1 while every line since the log was opened reached it (a log never opened
// counts as kept too), 0 once the open or a write failed: a box may send the
// user to the log only while this is 1.
int ImportLogKept();

// When a 1.x file exists but could not be opened or read (V1FileTrouble,
// with the bytes it must hold), writes "<area>: error reading <path>:
// <reason>\n" and returns 1; for a file that does not exist (or holds what
// it must) nothing is written and the result is 0.
int LogV1FileTrouble(const char* area, const std::string& path, int64_t needed = INT64_MAX);

// The causes of failed writes of the stores: MarkStoreFailures at the start
// of an import; after a line that reports a store's failure,
// LogStoreFailure writes "<area>: <what failed>\n" (the first write-side
// call that failed since the mark, "writing user/loc.bin: No space left on
// device") and moves the mark on. 1 when a cause was written, 0 when no
// call failed since (the store refused without a failed write).
void MarkStoreFailures();
int LogStoreFailure(const char* area);

// A function that sees each line written to the log (the demo prints them).
void SetImportLogEcho(void (*echo)(const char* line));
// Closes the log and removes the echo; the log counts as kept again. For tests.
void ResetImportLog();
