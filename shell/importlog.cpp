#include "shell/importlog.h"

#include <cstdarg>
#include <string>

#include "platform/kernel/fileio.h"

FILE* ImportLog = nullptr;

namespace {
void (*g_echo)(const char* line) = nullptr;
}

int OpenImportLog() {
    if (!ImportLog) ImportLog = PlatformFopen(kImportLogPath, "a");
    return ImportLog ? 1 : 0;
}

void CloseImportLog() {
    if (ImportLog) std::fclose(ImportLog);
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
    std::fputs(line.c_str(), ImportLog);
    std::fflush(ImportLog);
    if (g_echo) g_echo(line.c_str());
}

void SetImportLogEcho(void (*echo)(const char* line)) { g_echo = echo; }

void ResetImportLog() {
    CloseImportLog();
    g_echo = nullptr;
}
