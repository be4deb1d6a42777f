// The import log "ferrimo.log": open from the moment the tabs are set up until
// the main window is destroyed; the import workers add their warnings and
// errors with WriteImportLog. While it is not open, lines are dropped.
// When the log cannot be opened or a line cannot be written, the user is told
// once, at the first line that is lost, where the log was looked for and why
// it cannot be written; the result boxes then do not send the user to it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

struct ImportCounters;
struct V1ReadTrouble;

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
// sees every line written. Control bytes of the texts given (and of the
// format, but for its line ends and tabs) are written escaped ("\x1b"). A
// run of more than 20 lines of one format for one file (SetImportLogFile)
// keeps its first 20, and when it ends one line says how many more there were.
void WriteImportLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The 1.x file the next lines are about ("" for none), for the runs above.
void SetImportLogFile(const std::string& path);
// Ends the current run now (the line of the lines cut is written): before a
// result box, so that the log is whole when the user reads it.
void EndImportLogRun();
// 1 while every line since the log was opened reached it (a log never opened
// counts as kept too), 0 once the open or a write failed: a box may send the
// user to the log only while this is 1.
int ImportLogKept();

// When a 1.x file exists but could not be opened or read (V1FileTrouble,
// with the bytes it must hold), writes "<area>: error reading <path>:
// <reason>\n" and returns 1; for a file that does not exist (or holds what
// it must) nothing is written and the result is 0.
// The reason is what the reader met when it gave up (TakeV1ReadTrouble: the
// system's error, where the file ends, a negative count, a damaged record,
// then written "<area>: error reading <path>, record <n>: <reason>\n"); only
// when the reader noted nothing is the file looked at again. Each trouble is
// written once between two BeginImportTroubles calls (the result is 1 also
// when it was written before).
int LogV1FileTrouble(const char* area, const std::string& path, int64_t needed = INT64_MAX);
// The same for the trouble that the last reader noted with its file's path
// (the cursors over the user objects): 1 when there was one.
int LogV1ReadTrouble(const char* area);
// The same for one trouble a reader handed out (a damaged record it passed
// over): 1 when it names a reason (written now or before), else 0.
int LogV1Trouble(const char* area, const V1ReadTrouble& trouble);
// A tab's table is filled anew, or the log scan starts: the troubles of the
// 1.x files are logged afresh from now on (once each, whether the filler or
// the import meets them).
void BeginImportTroubles();

// The causes of failed writes of the stores: MarkStoreFailures at the start
// of an import; after a line that reports a store's failure,
// LogStoreFailure writes "<area>: <what failed>\n" (the first write-side
// call that failed since the mark, "writing user/loc.bin: No space left on
// device") and moves the mark on. 1 when a cause was written, 0 when no
// call failed since (the store refused without a failed write).
// While the log cannot be written, the cause is also told on the screen
// (TellUser), since it would be nowhere else.
void MarkStoreFailures();
int LogStoreFailure(const char* area);
// A change of the stores that could not begin (its journal cannot be made,
// or a journal left before cannot be removed): "<area>: Error beginning a
// change of the stores: <the failed call, or the journal>\n", told on the
// screen too while the log cannot be written.
void LogChangeNotBegun(const char* area);
// A derived file of the user stores (a name or number index, the empty
// deep-sky store a look-up makes) or a backup that cannot be made stops
// nothing: the work goes on without it. From FilesNotMadeMark on, the lines
// written are kept; LogFilesNotMade then writes, for each failed write-side
// call since the mark that was making such a file and that no line since
// names, "<area>: Warning: <file> was not made (<the failed call>)\n", once
// for each file between two BeginImportTroubles calls.
long FilesNotMadeMark();
void LogFilesNotMade(const char* area, long mark);
// The file in "user" that a failed call (as StoreFailureSince words it) was
// making when it is such a file ("user/uds_alpha.bin"), else "".
std::string FileNotMadeBy(const std::string& failure);

// Runs an import's walk as one batch, so that what it writes is synced once,
// at the end, and a crash before that leaves the stores as before (the
// files not made on the way said after it, LogFilesNotMade): the walk's
// outcome, or kImportIncomplete when the batch could not be saved
// ("<area>: <saveError>" and the failed call logged) or could not begin with
// no change open around it (LogChangeNotBegun; the walk does not run, and
// notRun, when given, counts what it would have imported as skipped).
// When the batch could not be saved it went back whole: what the counters
// (when given) count as imported is moved to their notKept.
int ImportInOneBatch(const char* area, const char* saveError, ImportCounters* counters,
                     const std::function<int()>& walk, const std::function<void()>& notRun = {});

// A function that sees each line written to the log (the demo prints them),
// the lines the change layer adds to it (StoreSetProgramLogEcho) among them.
void SetImportLogEcho(void (*echo)(const char* line));
// Closes the log and removes the echo; the log counts as kept again. For tests.
void ResetImportLog();
