// The import log "ferrimo.log": open from the moment the tabs are set up until
// the main window is destroyed; the import workers add their warnings and
// errors with WriteImportLog. While it is not open, lines are dropped.
#pragma once

#include <cstdio>

inline constexpr const char kImportLogPath[] = "ferrimo.log";

// The open log, or null.
extern FILE* ImportLog;

// Opens "ferrimo.log" for appending as text (an open log is kept). 1 when the
// log is open afterwards, else 0 (lines are then dropped).
int OpenImportLog();
// Closes the log if it is open.
void CloseImportLog();
// Writes one formatted line (printf style; the caller's text ends with "\n"
// as it wants it). Dropped while the log is not open. The echo, when set,
// sees every line written.
void WriteImportLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A function that sees each line written to the log (the demo prints them).
void SetImportLogEcho(void (*echo)(const char* line));
// Closes the log and removes the echo. For tests.
void ResetImportLog();
