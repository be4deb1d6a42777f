#include "shell/importlog/importlog.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/interaction.h"
#include "platform/kernel/textcopy.h"
#include "platform/kernel/winbase.h"
#include "shell/importlog/importresult.h"
#include "shell/state/appstate.h"
#include "shell/v1/v1readers.h"

FILE* ImportLog = nullptr;

namespace {
void (*g_echo)(const char* line) = nullptr;
long g_storeMark = 0;   // the failed write-side calls already reported
bool g_lost = false;    // the open or a write failed
bool g_told = false;    // the user was told so
std::string g_problem;  // where the log was looked for, and why it cannot be written

// The working folder's full path, for the user ("" when it cannot be had).
std::string WorkingFolder() {
    char folder[4096];
    const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder) return {};
    return folder;
}

// The log's full path, for the user.
std::string FullLogPath() {
    const std::string folder = WorkingFolder();
    return folder.empty() ? std::string(kImportLogPath) : folder + "/" + kImportLogPath;
}

// Whether the system's reason says that the folder may not be written.
bool SaysNotWritable(const std::string& reason) {
    for (const int error : {EACCES, EPERM, EROFS})
        if (reason.find(std::strerror(error)) != std::string::npos) return true;
    return false;
}

// What the user can do when the working folder may not be written.
std::string MakeWritable() {
    const std::string folder = WorkingFolder();
    return "make the folder " + (folder.empty() ? std::string("it is in") : folder) + " writable";
}

void NoteLost(int error) {
    if (g_lost) return;
    g_lost = true;
    g_problem = "The import log \"" + FullLogPath() + "\" cannot be written (" + PlatformFileErrorText(error) +
                "): the warnings and errors of the imports are not kept.";
    if (SaysNotWritable(std::strerror(error))) g_problem += " To keep them, " + MakeWritable() + ".";
}

// The first line that is lost tells the user, once.
void TellOnce() {
    if (!g_lost || g_told) return;
    g_told = true;
    TellUser(MainWindow, kImportResultTitle, g_problem);
}

// A run of lines of one kind (one format) for one file: after this many the
// rest are counted, and one line says how many there were.
constexpr int kRunShown = 20;
std::string g_file;                 // the file the lines are about now
const char* g_runFormat = nullptr;  // the kind of the run
std::string g_runFile;              // its file
int g_runLength = 0;                // its lines so far
int g_runHidden = 0;                // those not written

// The troubles of 1.x files logged since the last BeginImportTroubles.
std::set<std::tuple<std::string, int64_t, std::string>> g_troublesLogged;

// The files not made that were said since the last BeginImportTroubles, and
// the lines written since the first open FilesNotMadeMark (kept up to a
// bound: a failure named only past it may be said a second time).
std::set<std::string> g_filesNotMadeTold;
int g_filesNotMadeWatches = 0;
std::string g_linesWatched;
constexpr std::size_t kLinesWatchedBytes = 1 << 20;

// Formats one conversion (from its '%' to its letter) with the next
// argument. Texts are data from files: their control bytes are escaped, so
// that a line of the log is one line and shows no raw terminal codes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <class T>
void PutOne(std::string* out, const std::string& conversion, bool starWidth, bool starPrecision, va_list* args) {
    int width = starWidth ? va_arg(*args, int) : 0;
    int precision = starPrecision ? va_arg(*args, int) : 0;
    T value = va_arg(*args, T);
    std::string text;
    const char* fmt = conversion.c_str();
    if constexpr (std::is_same_v<T, const char*>) {
        text = EscapeControlBytes(value ? value : "(null)", true);
        value = text.c_str();
    }
    int n = 0;
    char small[128];
    auto print = [&](char* buffer, std::size_t size) {
        if (starWidth && starPrecision) return std::snprintf(buffer, size, fmt, width, precision, value);
        if (starWidth) return std::snprintf(buffer, size, fmt, width, value);
        if (starPrecision) return std::snprintf(buffer, size, fmt, precision, value);
        return std::snprintf(buffer, size, fmt, value);
    };
    n = print(small, sizeof small);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        out->append(small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    print(big.data(), big.size());
    out->append(big.data(), static_cast<std::size_t>(n));
}
#pragma GCC diagnostic pop

std::string FormatLine(const char* format, va_list* args) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        const char* start = p++;
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        bool starWidth = false, starPrecision = false;
        if (*p == '*') starWidth = true, ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            if (*p == '*') starPrecision = true, ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        int longs = 0;
        // 'h' and 'hh' need nothing: their arguments come as int.
        bool sizes = false, longDouble = false;
        for (; *p && std::strchr("hlLzjt", *p); ++p) {
            if (*p == 'l') ++longs;
            if (*p == 'z' || *p == 't' || *p == 'j') sizes = true;
            if (*p == 'L') longDouble = true;
        }
        if (!*p) break;
        const std::string conversion(start, static_cast<std::size_t>(p - start + 1));
        switch (*p) {
            case '%': out.push_back('%'); break;
            case 'd':
            case 'i':
                if (sizes || longs >= 2)
                    PutOne<long long>(&out, conversion, starWidth, starPrecision, args);
                else if (longs == 1)
                    PutOne<long>(&out, conversion, starWidth, starPrecision, args);
                else
                    PutOne<int>(&out, conversion, starWidth, starPrecision, args);
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                if (sizes || longs >= 2)
                    PutOne<unsigned long long>(&out, conversion, starWidth, starPrecision, args);
                else if (longs == 1)
                    PutOne<unsigned long>(&out, conversion, starWidth, starPrecision, args);
                else
                    PutOne<unsigned>(&out, conversion, starWidth, starPrecision, args);
                break;
            case 'c': {
                // A character argument is data as a text is.
                const int c = va_arg(*args, int);
                out += EscapeControlBytes(std::string(1, static_cast<char>(c)));
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
                if (longDouble)
                    PutOne<long double>(&out, conversion, starWidth, starPrecision, args);
                else
                    PutOne<double>(&out, conversion, starWidth, starPrecision, args);
                break;
            case 's': PutOne<const char*>(&out, conversion, starWidth, starPrecision, args); break;
            case 'p': PutOne<void*>(&out, conversion, starWidth, starPrecision, args); break;
            default: out += conversion; break;
        }
    }
    // Control bytes of the format itself other than its line ends are escaped too.
    std::string line;
    line.reserve(out.size());
    for (char c : out) {
        if (c == '\n' || c == '\t') {
            line.push_back(c);
            continue;
        }
        line += EscapeControlBytes(std::string_view(&c, 1));
    }
    return line;
}

// Writes text to the open log (and its echo) as it stands.
void PutLine(const std::string& line) {
    // A line that cannot be written is dropped, and the user told.
    errno = 0;
    if (!line.empty() &&
        (std::fwrite(line.data(), 1, line.size(), ImportLog) != line.size() || std::fflush(ImportLog) != 0)) {
        NoteLost(errno ? errno : EIO);
        std::clearerr(ImportLog);
        TellOnce();
    }
    if (g_echo) g_echo(line.c_str());
}

// The line that ends a run that was cut.
void EndRun() {
    const int hidden = g_runHidden;
    g_runFormat = nullptr;
    g_runFile.clear();
    g_runLength = 0;
    g_runHidden = 0;
    if (hidden == 0 || !ImportLog) return;
    PutLine("... and " + std::to_string(hidden) + (hidden == 1 ? " more line" : " more lines") +
            " like the one above\n");
}
}  // namespace

int OpenImportLog() {
    if (ImportLog) return 1;
    // The log is the program's own: written through the platform's stdio,
    // not as a file of the user database.
    // A link planted at its name is not followed.
    ImportLog = PlatformAppendNoFollow(kImportLogPath);
    if (!ImportLog) {
        NoteLost(errno);
        return 0;
    }
    return 1;
}

void CloseImportLog() {
    EndRun();
    if (ImportLog) std::fclose(ImportLog);
    ImportLog = nullptr;
}

void EndImportLogRun() { EndRun(); }

void SetImportLogFile(const std::string& path) { g_file = path; }

void WriteImportLog(const char* format, ...) {
    if (!format) return;
    if (!ImportLog) {
        TellOnce();
        return;
    }
    // A run of lines of one kind for one file is cut after kRunShown.
    if (format == g_runFormat && g_file == g_runFile) {
        if (++g_runLength > kRunShown) {
            ++g_runHidden;
            return;
        }
    } else {
        EndRun();
        g_runFormat = format;
        g_runFile = g_file;
        g_runLength = 1;
    }
    va_list args;
    va_start(args, format);
    const std::string line = FormatLine(format, &args);
    va_end(args);
    if (g_filesNotMadeWatches > 0 && g_linesWatched.size() < kLinesWatchedBytes) g_linesWatched += line;
    PutLine(line);
}

void BeginImportTroubles() {
    g_troublesLogged.clear();
    g_filesNotMadeTold.clear();
}

namespace {

// Writes the line of one trouble unless it was written since BeginImportTroubles.
void LogTroubleOnce(const char* area, const std::string& path, int64_t record, const std::string& reason) {
    if (!g_troublesLogged.emplace(path, record, reason).second) return;
    // The line is about its own file, whatever the lines around it are about.
    const std::string about = g_file;
    g_file = path;
    if (record >= 0)
        WriteImportLog("%s: error reading %s, record %lld: %s\n", area, path.c_str(), static_cast<long long>(record),
                       reason.c_str());
    else
        WriteImportLog("%s: error reading %s: %s\n", area, path.c_str(), reason.c_str());
    g_file = about;
}

}  // namespace

int LogV1FileTrouble(const char* area, const std::string& path, int64_t needed) {
    // What the reader met when it gave up on this file is the reason; only
    // without it is the file looked at again.
    V1ReadTrouble trouble = TakeV1ReadTrouble();
    if (trouble.reason.empty() || (!trouble.path.empty() && trouble.path != path)) {
        trouble.record = -1;
        trouble.reason = V1FileTrouble(path, needed);
    }
    if (trouble.reason.empty()) return 0;
    LogTroubleOnce(area, path, trouble.record, trouble.reason);
    return 1;
}

int LogV1ReadTrouble(const char* area) { return LogV1Trouble(area, TakeV1ReadTrouble()); }

int LogV1Trouble(const char* area, const V1ReadTrouble& trouble) {
    if (trouble.reason.empty() || trouble.path.empty()) return 0;
    LogTroubleOnce(area, trouble.path, trouble.record, trouble.reason);
    return 1;
}

void MarkStoreFailures() { g_storeMark = StoreFailedCalls(); }

int LogStoreFailure(const char* area) {
    const std::string cause = StoreFailureSince(g_storeMark);
    g_storeMark = StoreFailedCalls();
    if (cause.empty()) return 0;
    WriteImportLog("%s: %s\n", area, cause.c_str());
    // Without the log the cause would be nowhere: the screen says it.
    if (!ImportLogKept()) TellUser(MainWindow, kImportResultTitle, std::string(area) + ": " + cause);
    return 1;
}

void LogChangeNotBegun(const char* area) {
    // The change layer's own reason first: a failed call since the mark may
    // be another write's.
    std::string cause = StoreChangeBeginProblem();
    if (cause.empty()) cause = StoreFailureSince(g_storeMark);
    g_storeMark = StoreFailedCalls();
    if (cause.empty()) cause = std::string("the journal ") + kStoreJournalPath + " cannot be made or removed";
    // A folder that may not be written: what to do about it.
    if (SaysNotWritable(cause)) cause += "; " + MakeWritable();
    WriteImportLog("%s: Error beginning a change of the stores: %s\n", area, cause.c_str());
    if (!ImportLogKept())
        TellUser(MainWindow, kImportResultTitle,
                 std::string(area) + ": Error beginning a change of the stores: " + cause);
}

std::string FileNotMadeBy(const std::string& failure) {
    // "<what> <path>: <reason>": the paths of the call are the words that
    // begin with "user/"; a replacement's temporary file stands for its file.
    for (std::size_t at = failure.find("user/"); at != std::string::npos; at = failure.find("user/", at + 1)) {
        if (at > 0 && failure[at - 1] != ' ') continue;
        const std::size_t end = failure.find_first_of(": ", at);
        std::string file = failure.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (file.ends_with(".tmp")) file.resize(file.size() - 4);
        if (file.ends_with(".bak") || file.ends_with("_alpha.bin") || file.ends_with("_pid.bin") ||
            file == "user/uds.bin")
            return file;
    }
    return {};
}

long FilesNotMadeMark() {
    if (g_filesNotMadeWatches++ == 0) g_linesWatched.clear();
    return StoreFailedCalls();
}

void LogFilesNotMade(const char* area, long mark) {
    // Each failed call after the mark (the latest ones are kept, so a long
    // run of failures may show one of them more than once).
    for (long m = mark; m < StoreFailedCalls(); ++m) {
        const std::string failure = StoreFailureSince(m);
        const std::string file = FileNotMadeBy(failure);
        if (file.empty() || g_linesWatched.find(failure) != std::string::npos) continue;
        if (!g_filesNotMadeTold.insert(file).second) continue;
        WriteImportLog("%s: Warning: %s was not made (%s)\n", area, file.c_str(), failure.c_str());
    }
    if (g_filesNotMadeWatches > 0 && --g_filesNotMadeWatches == 0) g_linesWatched.clear();
}

int ImportInOneBatch(const char* area, const char* saveError, ImportCounters* counters,
                     const std::function<int()>& walk, const std::function<void()>& notRun) {
    const long notMade = FilesNotMadeMark();
    const bool batched = StoreBeginBatch() == 1;
    // Refused with no change open around it: nothing may be written.
    if (!batched && StoreChangeDepth() == 0) {
        LogChangeNotBegun(area);
        LogFilesNotMade(area, notMade);
        if (notRun) notRun();
        return kImportIncomplete;
    }
    int outcome = walk();
    if (batched && !StoreEndBatch()) {
        WriteImportLog("%s: %s\n", area, saveError);
        LogStoreFailure(area);
        outcome = kImportIncomplete;
        // The stores hold nothing of what the walk stored.
        if (counters) {
            counters->notKept += counters->imported;
            counters->imported = 0;
        }
    } else if (batched && counters && StoreChangeRemovalPending()) {
        // Saved, its commit point not yet durable (the layer's log says why).
        counters->notOnDisk = true;
    }
    LogFilesNotMade(area, notMade);
    return outcome;
}

int ImportLogKept() { return g_lost ? 0 : 1; }

void SetImportLogEcho(void (*echo)(const char* line)) {
    g_echo = echo;
    // The change layer's lines of the same log (a rollback at start-up) are
    // seen as these are.
    StoreSetProgramLogEcho(echo);
}

void ResetImportLog() {
    CloseImportLog();
    g_file.clear();
    g_troublesLogged.clear();
    g_filesNotMadeTold.clear();
    g_filesNotMadeWatches = 0;
    g_linesWatched.clear();
    g_echo = nullptr;
    StoreSetProgramLogEcho(nullptr);
    g_lost = false;
    g_told = false;
    g_problem.clear();
}
