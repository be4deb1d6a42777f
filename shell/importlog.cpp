#include "shell/importlog.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "files/storefile.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/interaction.h"
#include "platform/kernel/winbase.h"
#include "shell/appstate.h"
#include "shell/importresult.h"
#include "shell/v1readers.h"

FILE* ImportLog = nullptr;

namespace {
void (*g_echo)(const char* line) = nullptr;
long g_storeMark = 0;   // the failed write-side calls already reported
bool g_lost = false;    // the open or a write failed
bool g_told = false;    // the user was told so
std::string g_problem;  // where the log was looked for, and why it cannot be written

// The log's full path, for the user.
std::string FullLogPath() {
    char folder[4096];
    const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder) return kImportLogPath;
    return std::string(folder) + "/" + kImportLogPath;
}

void NoteLost(int error) {
    if (g_lost) return;
    g_lost = true;
    g_problem = "The import log \"" + FullLogPath() + "\" cannot be written (" + std::strerror(error) +
                "): the warnings and errors of the imports are not kept.";
}

// The first line that is lost tells the user, once.
void TellOnce() {
    if (!g_lost || g_told) return;
    g_told = true;
    TellUser(MainWindow, kImportResultTitle, g_problem);
}
}  // namespace

int OpenImportLog() {
    if (ImportLog) return 1;
    // The log is the program's own: written through the platform's stdio,
    // not as a file of the user database.
    ImportLog = PlatformFopen(kImportLogPath, "a");
    if (!ImportLog) {
        NoteLost(errno);
        return 0;
    }
    return 1;
}

void CloseImportLog() {
    if (ImportLog) std::fclose(ImportLog);
    ImportLog = nullptr;
}

void WriteImportLog(const char* format, ...) {
    if (!format) return;
    if (!ImportLog) {
        TellOnce();
        return;
    }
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
    // Each line goes out at once (up to a NUL, as text); a line that cannot
    // be written is dropped, and the user told.
    const std::size_t length = std::strlen(line.c_str());
    errno = 0;
    if (length > 0 && (std::fwrite(line.c_str(), 1, length, ImportLog) != length || std::fflush(ImportLog) != 0)) {
        NoteLost(errno ? errno : EIO);
        std::clearerr(ImportLog);
        TellOnce();
    }
    if (g_echo) g_echo(line.c_str());
}

int LogV1FileTrouble(const char* area, const std::string& path, int64_t needed) {
    const std::string trouble = V1FileTrouble(path, needed);
    if (trouble.empty()) return 0;
    WriteImportLog("%s: error reading %s: %s\n", area, path.c_str(), trouble.c_str());
    return 1;
}

void MarkStoreFailures() { g_storeMark = StoreFailedCalls(); }

int LogStoreFailure(const char* area) {
    const std::string cause = StoreFailureSince(g_storeMark);
    g_storeMark = StoreFailedCalls();
    if (cause.empty()) return 0;
    WriteImportLog("%s: %s\n", area, cause.c_str());
    return 1;
}

int ImportLogKept() { return g_lost ? 0 : 1; }

void SetImportLogEcho(void (*echo)(const char* line)) { g_echo = echo; }

void ResetImportLog() {
    CloseImportLog();
    g_echo = nullptr;
    g_lost = false;
    g_told = false;
    g_problem.clear();
}
