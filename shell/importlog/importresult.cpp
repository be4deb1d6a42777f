/*
 * Turns an import's counters into the text of its closing message box, and counts entries that an
 * import never got to. The counting helpers fill the counters before the box is built.
 * ShowImportResult then has a formatter join an error prefix, the counts and up to two trailing
 * lines, each part being empty when it does not apply.
 */
#include "shell/importlog/importresult.h"

#include <cstdio>

#include "platform/win.h"
#include "shell/importlog/importlog.h"
#include "shell/state/appstate.h"

namespace {

constexpr const char kErrorLine[] = "An error occurred during import.";
constexpr const char kSeeTheLog[] = " See the ferrimo.log file for details.";

// The line after the counts when the import's batch went back: how many of
// what it stored the stores did not keep.
std::string NotKeptLine(const ImportCounters& counters) {
    // ImportInOneBatch moves imported to notKept when the save fails, so 3 stored of 5 with 2
    // skipped reads "Imported 0 of 5, 2 skipped", then "3 not kept".
    if (counters.notKept <= 0) return {};
    char line[160];
    std::snprintf(line, sizeof line, "\r\n%d not kept: saving the import failed, and the stores are as they were",
                  counters.notKept);
    return line;
}

}  // namespace

std::string NotOnDiskLine(const ImportCounters& counters) {
    if (!counters.notOnDisk) return {};
    return "\r\nThe import is stored, but the disk did not confirm it yet (see the ferrimo.log file): if the power "
           "goes before the next import or the end of Ferrimo, the next start rolls it back";
}

// Adds each checked entry from index from onwards to both total and skipped, so the two stay in
// step: checks {1,0,1,1} with from 2 adds 2 to each. A negative from starts at 0.
void CountCheckedNotReached(ImportCounters* counters, const uint8_t* checks, int checkCount, int from) {
    if (!counters || !checks) return;
    for (int i = from < 0 ? 0 : from; i < checkCount; ++i) {
        if (checks[i] == 0) continue;
        ++counters->total;
        ++counters->skipped;
    }
}

void CountNothingReached(ImportCounters* counters, const uint8_t* checks, int checkCount) {
    if (!counters) return;
    *counters = ImportCounters{};
    CountCheckedNotReached(counters, checks, checkCount, 0);
}

// Skipped entries and an unconfirmed disk write do not count as failure, so neither brings up the
// error prefix.
int ImportEndedWell(int completed, const ImportCounters& counters) {
    return completed == kImportCompleted && counters.errors == 0 && counters.notKept == 0 ? 1 : 0;
}

std::string ImportErrorPrefix(int completed, const ImportCounters& counters) {
    if (ImportEndedWell(completed, counters)) return {};
    // The user is sent to the log only while it keeps what the import wrote.
    return std::string(kErrorLine) + (ImportLogKept() ? kSeeTheLog : "") + "\r\n";
}

std::string FormatImportResult(int completed, const ImportCounters& counters) {
    char line[96];
    std::snprintf(line, sizeof line, "Imported %d of %d, %d skipped", counters.imported, counters.total,
                  counters.skipped);
    return ImportErrorPrefix(completed, counters) + line + NotKeptLine(counters) + NotOnDiskLine(counters);
}

std::string FormatListImportResult(int completed, const ImportCounters& counters) {
    char line[128];
    std::snprintf(line, sizeof line, "Imported %d of %d, %d lists skipped, %d objects skipped", counters.imported,
                  counters.total, counters.skipped, counters.objectsSkipped);
    return ImportErrorPrefix(completed, counters) + line + NotKeptLine(counters) + NotOnDiskLine(counters);
}

void ShowImportResult(int completed, const ImportCounters& counters, ImportResultFormat format) {
    // The log is whole before the user is sent to it.
    EndImportLogRun();
    // Format only after the run has ended: writing its closing line can fail, and
    // ImportErrorPrefix must then leave out the log hint.
    const std::string text = (format ? format : FormatImportResult)(completed, counters);
    MessageBoxA(MainWindow, text.c_str(), kImportResultTitle, MB_OK);
}
