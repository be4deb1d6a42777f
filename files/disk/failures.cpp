// The notes of what failed: see files/disk/failures.h.
#include "files/disk/failures.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/kernel/fileio.h"

namespace {

struct Failure {
    long number;
    std::string text;
};
long g_failedCalls = 0;
std::vector<Failure> g_failures;  // the latest, oldest first
long g_readFailedCalls = 0;
std::vector<Failure> g_readFailures;
constexpr std::size_t kFailuresKept = 64;

// The reason of a failed call: the system's text for its error. A call
// that failed without one is not said to have met an I/O error.
std::string ReasonOf(int error) { return error ? PlatformFileErrorText(error) : "the system gave no reason"; }

void Note(long* count, std::vector<Failure>* kept, const char* what, const std::string& path,
          const std::string& reason) {
    ++*count;
    if (kept->size() >= kFailuresKept) kept->erase(kept->begin());
    kept->push_back({*count, std::string(what) + " " + (path.empty() ? "a file" : path) + ": " + reason});
}

std::string Since(const std::vector<Failure>& kept, long mark) {
    for (const Failure& failure : kept)
        if (failure.number > mark) return failure.text;
    return {};
}

}  // namespace

int DiskFailedWith(const char* what, const std::string& path, const std::string& reason) {
    // The caller may still look at the call's errno.
    const int error = errno;
    Note(&g_failedCalls, &g_failures, what, path, reason);
    errno = error;
    return 0;
}

int DiskFailed(const char* what, const std::string& path, int error) {
    return DiskFailedWith(what, path, ReasonOf(error));
}

void StoreNoteRefusal(const char* what, const char* path, const char* reason) {
    DiskFailedWith(what ? what : "changing", path ? path : "", reason ? reason : ReasonOf(0));
}

const char* DiskKindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a file";
}

long StoreFailedCalls() { return g_failedCalls; }

std::string StoreFailureSince(long mark) { return Since(g_failures, mark); }

long StoreReadFailedCalls() { return g_readFailedCalls; }

void StoreNoteReadFailure(const char* what, const char* path, int error) {
    Note(&g_readFailedCalls, &g_readFailures, what ? what : "reading", path ? path : "", ReasonOf(error));
}

std::string StoreReadFailureSince(long mark) { return Since(g_readFailures, mark); }
