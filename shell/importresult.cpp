/*
 * Builds the text of an import's result box from its counters, with the error line in front when
 * completed is 0, and shows it through whichever formatter the caller hands in.
 */
#include "shell/importresult.h"

#include <cstdio>

#include "platform/win.h"
#include "shell/winmain.h"

namespace {

constexpr const char kErrorPrefix[] = "An error occurred during import. See the ferrimo.log file for details.\r\n";

std::string WithErrorPrefix(int completed, const char* line) {
    return completed ? std::string(line) : std::string(kErrorPrefix) + line;
}

}  // namespace

std::string FormatImportResult(int completed, const ImportCounters& counters) {
    // Three 11-character numbers, such as -2147483648, make 57 bytes with the fixed text and the
    // NUL, so nothing is cut.
    char line[96];
    std::snprintf(line, sizeof line, "Imported %d of %d, %d skipped", counters.imported, counters.total,
                  counters.skipped);
    return WithErrorPrefix(completed, line);
}

std::string FormatListImportResult(int completed, const ImportCounters& counters) {
    char line[128];
    std::snprintf(line, sizeof line, "Imported %d of %d, %d lists skipped, %d objects skipped", counters.imported,
                  counters.total, counters.skipped, counters.objectsSkipped);
    return WithErrorPrefix(completed, line);
}

void ShowImportResult(int completed, const ImportCounters& counters, ImportResultFormat format) {
    // A null format falls back to the plain counts.
    const std::string text = (format ? format : FormatImportResult)(completed, counters);
    MessageBoxA(MainWindow, text.c_str(), kImportResultTitle, MB_OK);
}
