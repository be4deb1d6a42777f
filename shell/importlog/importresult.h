// What every import worker counts and the one box that ends each import run:
// "Imported %d of %d, %d skipped" (the observing lists count their skipped
// objects too), after an incomplete walk or an error with the error line and
// the pointer to the log in front, owned by the main window and titled
// "Ferrimo Message".
#pragma once

#include <cstdint>
#include <string>

struct ImportCounters {
    int imported = 0;
    int total = 0;
    int skipped = 0;
    int objectsSkipped = 0;  // the observing lists' objects that were left out
    // Errors that did not end the walk (an entry the log store refused, a
    // 1.x file that exists but cannot be read): the box takes the error form.
    int errors = 0;
    // What the import stored but the stores did not keep: its batch could not
    // be saved and went back whole, so these no longer count as imported.
    int notKept = 0;
    // Its batch was saved, but the removal of its journal (the commit point)
    // is not on the disk yet: a power loss before the next sync would roll
    // the import back.
    bool notOnDisk = false;
};

// Every record a walk was asked to import ends counted in the total and as
// imported, skipped or (once its batch went back) not kept. The checked
// records (nonzero check bytes) from position `from` on that the walk did
// not reach, because it stopped before them, count as skipped.
void CountCheckedNotReached(ImportCounters* counters, const uint8_t* checks, int checkCount, int from);
// A walk that did not run at all: the counters (when given) hold every
// checked record as skipped, and nothing else.
void CountNothingReached(ImportCounters* counters, const uint8_t* checks, int checkCount);

// How a worker's core ended: without its 1.x file (no box is shown), with the
// walk not completed, or completed.
enum ImportOutcome {
    kImportNoV1File = -1,
    kImportIncomplete = 0,
    kImportCompleted = 1,
};

inline constexpr const char kImportResultTitle[] = "Ferrimo Message";

// 1 when the walk completed without an error, so the box takes its plain
// form; else 0.
int ImportEndedWell(int completed, const ImportCounters& counters);
// The error line the box then begins with ("An error occurred during import.
// See the ferrimo.log file for details." and a line end; the pointer to the
// log only while the log keeps what the import wrote), or "" when it ended well.
std::string ImportErrorPrefix(int completed, const ImportCounters& counters);
// The text of the result box: "Imported %d of %d, %d skipped", and when the
// stores did not keep what was stored, a line after it with how many.
std::string FormatImportResult(int completed, const ImportCounters& counters);
// The line after the counts when the import is stored but not yet on the
// disk (ImportCounters::notOnDisk), with its line end before it; else "".
std::string NotOnDiskLine(const ImportCounters& counters);
// The text of the observing lists' result box: "Imported %d of %d, %d lists
// skipped, %d objects skipped".
std::string FormatListImportResult(int completed, const ImportCounters& counters);
// One import's text of its result box.
using ImportResultFormat = std::string (*)(int completed, const ImportCounters& counters);
// Shows the result box (owner MainWindow, OK button) with the import's text.
void ShowImportResult(int completed, const ImportCounters& counters, ImportResultFormat format = FormatImportResult);
