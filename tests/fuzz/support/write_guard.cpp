// The write guard of the fuzz frame. While a target runs one input, every
// call of the C library that writes, creates, truncates, renames or removes
// a file, or makes or removes a folder, must name a path inside the
// process's private folder (write_guard.h); any other call ends the run at
// once, before it happens, with the call and the path on stderr (libFuzzer
// records the input as a finding). The calls are interposed here, below the
// program's own file layer, so that a write around that layer is caught as
// well. Outside an input (seed writing, libFuzzer's corpus and artifacts)
// the guard is off.
#include "tests/fuzz/support/write_guard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace ferrimo::fuzz {

namespace {

fs::path g_allowed;  // canonical; empty: nothing is allowed while armed
bool g_armed = false;
bool g_linksMade = false;     // a symbolic link was made: paths are resolved on disk
thread_local int g_busy = 0;  // inside a check: the checker's own calls pass

// The folder a relative path of an *at call is taken from.
fs::path BaseOf(int dirfd) {
    std::error_code ec;
    if (dirfd == AT_FDCWD) return fs::current_path(ec);
    return fs::read_symlink("/proc/self/fd/" + std::to_string(dirfd), ec);
}

// The path as the call would take it: absolute and normal; with onDisk, its
// folder's symbolic links resolved too (the last component is the one the
// call works on).
fs::path Resolved(int dirfd, const char* path, bool onDisk) {
    fs::path p(path);
    if (p.is_relative()) p = BaseOf(dirfd) / p;
    p = p.lexically_normal();
    if (onDisk && p.has_filename() && p.has_parent_path()) {
        std::error_code ec;
        const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
        if (!ec) p = folder / p.filename();
    }
    return p;
}

bool Inside(const fs::path& path) {
    if (g_allowed.empty()) return false;
    auto a = g_allowed.begin(), p = path.begin();
    for (; a != g_allowed.end(); ++a, ++p) {
        if (p == path.end() || *a != *p) return false;
    }
    return true;
}

// Ends the run when an armed guard sees a call outside the private folder.
void Check(const char* call, int dirfd, const char* path) {
    if (!g_armed || g_busy || !path || !*path) return;
    ++g_busy;
    const int saved = errno;
    // The folders below the private folder are the frame's and the program's
    // own, and neither makes symbolic links: while none was made, the path
    // as written says where the call goes (the current folder and the
    // folders of descriptors are canonical already). A path that seems to
    // lie outside is looked up on the disk before it fails the run.
    fs::path resolved = Resolved(dirfd, path, g_linksMade);
    if (!g_linksMade && !Inside(resolved)) resolved = Resolved(dirfd, path, true);
    if (!Inside(resolved)) {
        std::fprintf(stderr, "==write guard== %s(\"%s\") reaches %s, outside the private folder %s\n", call, path,
                     resolved.c_str(), g_allowed.empty() ? "(none made yet)" : g_allowed.c_str());
        std::fflush(stderr);
        std::abort();
    }
    errno = saved;
    --g_busy;
}

bool OpensForWriting(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

bool ModeWrites(const char* mode) { return mode && std::strpbrk(mode, "wa+") != nullptr; }

// The mode argument of an open that creates.
mode_t CreateMode(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// The next definition of a C library call: the sanitizer's interceptor when
// it has one (so that it still sees the call), else the library's own.
template <class F>
F Next(F interceptor, const char* name) {
    if (interceptor) return interceptor;
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) std::abort();
    return reinterpret_cast<F>(found);
}

}  // namespace

void SetWriteGuardFolder(const fs::path& folder) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    g_allowed = ec ? fs::path() : canonical;
}

WriteGuardScope::WriteGuardScope() { g_armed = true; }
WriteGuardScope::~WriteGuardScope() { g_armed = false; }

}  // namespace ferrimo::fuzz

using ferrimo::fuzz::Check;
using ferrimo::fuzz::CreateMode;
using ferrimo::fuzz::ModeWrites;
using ferrimo::fuzz::Next;
using ferrimo::fuzz::OpensForWriting;

// The sanitizers' interceptors, where they are linked in.
extern "C" {
FILE* __interceptor_fopen(const char*, const char*) __attribute__((weak));
FILE* __interceptor_fopen64(const char*, const char*) __attribute__((weak));
FILE* __interceptor_freopen(const char*, const char*, FILE*) __attribute__((weak));
FILE* __interceptor_freopen64(const char*, const char*, FILE*) __attribute__((weak));
int __interceptor_open(const char*, int, ...) __attribute__((weak));
int __interceptor_open64(const char*, int, ...) __attribute__((weak));
int __interceptor_openat(int, const char*, int, ...) __attribute__((weak));
int __interceptor_openat64(int, const char*, int, ...) __attribute__((weak));
int __interceptor_creat(const char*, mode_t) __attribute__((weak));
int __interceptor_creat64(const char*, mode_t) __attribute__((weak));
int __interceptor_mkdir(const char*, mode_t) __attribute__((weak));
int __interceptor_mkdirat(int, const char*, mode_t) __attribute__((weak));
int __interceptor_rmdir(const char*) __attribute__((weak));
int __interceptor_unlink(const char*) __attribute__((weak));
int __interceptor_unlinkat(int, const char*, int) __attribute__((weak));
int __interceptor_remove(const char*) __attribute__((weak));
int __interceptor_rename(const char*, const char*) __attribute__((weak));
int __interceptor_renameat(int, const char*, int, const char*) __attribute__((weak));
int __interceptor_renameat2(int, const char*, int, const char*, unsigned) __attribute__((weak));
int __interceptor_truncate(const char*, off_t) __attribute__((weak));
int __interceptor_truncate64(const char*, off_t) __attribute__((weak));
int __interceptor_link(const char*, const char*) __attribute__((weak));
int __interceptor_linkat(int, const char*, int, const char*, int) __attribute__((weak));
int __interceptor_symlink(const char*, const char*) __attribute__((weak));
int __interceptor_symlinkat(const char*, int, const char*) __attribute__((weak));

#define FERRIMO_NEXT(name) static const auto real = Next(&__interceptor_##name ? __interceptor_##name : nullptr, #name)

// The calls of one shape each: the check of the path (or paths) that the
// call writes, then the call itself.
#define FERRIMO_GUARD_FOPEN(name)                           \
    FILE* name(const char* path, const char* mode) {        \
        FERRIMO_NEXT(name);                                 \
        if (ModeWrites(mode)) Check(#name, AT_FDCWD, path); \
        return real(path, mode);                            \
    }
#define FERRIMO_GUARD_FREOPEN(name)                                \
    FILE* name(const char* path, const char* mode, FILE* stream) { \
        FERRIMO_NEXT(name);                                        \
        if (ModeWrites(mode)) Check(#name, AT_FDCWD, path);        \
        return real(path, mode, stream);                           \
    }
#define FERRIMO_GUARD_OPEN(name, dirParameter, dirArgument, dirfd) \
    int name(dirParameter const char* path, int flags, ...) {      \
        FERRIMO_NEXT(name);                                        \
        va_list args;                                              \
        va_start(args, flags);                                     \
        const mode_t mode = CreateMode(flags, args);               \
        va_end(args);                                              \
        if (OpensForWriting(flags)) Check(#name, dirfd, path);     \
        return real(dirArgument path, flags, mode);                \
    }
#define FERRIMO_GUARD_PATH(name, Rest, rest) \
    int name(const char* path Rest) {        \
        FERRIMO_NEXT(name);                  \
        Check(#name, AT_FDCWD, path);        \
        return real(path rest);              \
    }
#define FERRIMO_GUARD_AT(name, Rest, rest)       \
    int name(int dirfd, const char* path Rest) { \
        FERRIMO_NEXT(name);                      \
        Check(#name, dirfd, path);               \
        return real(dirfd, path rest);           \
    }
#define FERRIMO_COMMA ,

FERRIMO_GUARD_FOPEN(fopen)
FERRIMO_GUARD_FOPEN(fopen64)
FERRIMO_GUARD_FREOPEN(freopen)
FERRIMO_GUARD_FREOPEN(freopen64)
FERRIMO_GUARD_OPEN(open, , , AT_FDCWD)
FERRIMO_GUARD_OPEN(open64, , , AT_FDCWD)
FERRIMO_GUARD_OPEN(openat, int dirfd FERRIMO_COMMA, dirfd FERRIMO_COMMA, dirfd)
FERRIMO_GUARD_OPEN(openat64, int dirfd FERRIMO_COMMA, dirfd FERRIMO_COMMA, dirfd)
FERRIMO_GUARD_PATH(creat, FERRIMO_COMMA mode_t mode, FERRIMO_COMMA mode)
FERRIMO_GUARD_PATH(creat64, FERRIMO_COMMA mode_t mode, FERRIMO_COMMA mode)
FERRIMO_GUARD_PATH(mkdir, FERRIMO_COMMA mode_t mode, FERRIMO_COMMA mode)
FERRIMO_GUARD_AT(mkdirat, FERRIMO_COMMA mode_t mode, FERRIMO_COMMA mode)
FERRIMO_GUARD_PATH(rmdir, , )
FERRIMO_GUARD_PATH(unlink, , )
FERRIMO_GUARD_AT(unlinkat, FERRIMO_COMMA int flags, FERRIMO_COMMA flags)
FERRIMO_GUARD_PATH(remove, , )
FERRIMO_GUARD_PATH(truncate, FERRIMO_COMMA off_t length, FERRIMO_COMMA length)
FERRIMO_GUARD_PATH(truncate64, FERRIMO_COMMA off_t length, FERRIMO_COMMA length)

// Two paths: the one written (both for a rename).
int rename(const char* from, const char* to) {
    FERRIMO_NEXT(rename);
    Check("rename", AT_FDCWD, from);
    Check("rename", AT_FDCWD, to);
    return real(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    FERRIMO_NEXT(renameat);
    Check("renameat", fromDir, from);
    Check("renameat", toDir, to);
    return real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    FERRIMO_NEXT(renameat2);
    Check("renameat2", fromDir, from);
    Check("renameat2", toDir, to);
    return real(fromDir, from, toDir, to, flags);
}
int link(const char* from, const char* to) {
    FERRIMO_NEXT(link);
    Check("link", AT_FDCWD, to);
    return real(from, to);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    FERRIMO_NEXT(linkat);
    Check("linkat", toDir, to);
    return real(fromDir, from, toDir, to, flags);
}
int symlink(const char* target, const char* path) {
    FERRIMO_NEXT(symlink);
    Check("symlink", AT_FDCWD, path);
    ferrimo::fuzz::g_linksMade = true;
    return real(target, path);
}
int symlinkat(const char* target, int dirfd, const char* path) {
    FERRIMO_NEXT(symlinkat);
    Check("symlinkat", dirfd, path);
    ferrimo::fuzz::g_linksMade = true;
    return real(target, dirfd, path);
}
}  // extern "C"
