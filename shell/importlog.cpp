#include "shell/importlog.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "files/storefile.h"
#include "platform/kernel/fileio.h"

FILE* ImportLog = nullptr;

namespace {
void (*g_echo)(const char* line) = nullptr;
}

int OpenImportLog() {
    if (!ImportLog) ImportLog = StoreOpenUntracked(kImportLogPath, "a");
    return ImportLog ? 1 : 0;
}

void CloseImportLog() {
    if (ImportLog) StoreClose(ImportLog);
    ImportLog = nullptr;
}

void WriteImportLog(const char* format, ...) {
    if (!ImportLog || !format) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<size_t>(n));
    }
    va_end(args);
    // Each line goes out at once (up to a NUL, as text) through the store
    // layer's checked write; a line that cannot be written is dropped.
    StoreWriteHere(ImportLog, line.c_str(), std::strlen(line.c_str()));
    if (g_echo) g_echo(line.c_str());
}

void SetImportLogEcho(void (*echo)(const char* line)) { g_echo = echo; }

void ResetImportLog() {
    CloseImportLog();
    g_echo = nullptr;
}
