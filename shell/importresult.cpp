#include "shell/importresult.h"

#include <cstdio>

#include "platform/win.h"
#include "shell/winmain.h"

namespace {

constexpr const char kErrorPrefix[] = "An error occurred during import. See the ferrimo.log file for details.\r\n";

}  // namespace

std::string FormatImportResult(int completed, const ImportCounters& counters) {
    char line[96];
    std::snprintf(line, sizeof line, "Imported %d of %d, %d skipped", counters.imported, counters.total,
                  counters.skipped);
    return completed ? std::string(line) : std::string(kErrorPrefix) + line;
}

void ShowImportResult(int completed, const ImportCounters& counters) {
    const std::string text = FormatImportResult(completed, counters);
    MessageBoxA(MainWindow, text.c_str(), kImportResultTitle, MB_OK);
}
