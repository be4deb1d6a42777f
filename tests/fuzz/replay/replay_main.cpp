// The main of the fuzz targets in the test build: it replays inputs through
// LLVMFuzzerTestOneInput, as a libFuzzer target does with -runs=0, so that
// the debug build of the tests runs every seed and saved regression under
// its sanitizers without a build of its own (make fuzz keeps the libFuzzer
// build for real fuzzing).
//
// usage: TARGET [flags] FILE|FOLDER...
// Every regular file below a folder is an input, in name order. Of
// libFuzzer's flags these are kept: -write_seeds=DIR (LLVMFuzzerInitialize
// writes the target's seeds and ends the run), -timeout=S (seconds per
// input), -rss_limit_mb=M (the process's peak memory) and -malloc_limit_mb=M
// (one allocation; under the sanitizers only). Other flags are ignored.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
// From the sanitizers' runtime, when the build has one.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*)) __attribute__((weak));
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace fs = std::filesystem;

namespace {

std::size_t g_mallocLimit = 0;  // bytes, 0 = none
char g_current[4096] = "";      // the input being run, for the messages

// Writes the pieces to stderr without allocating (also from a signal
// handler or the allocator's hook).
void Say(std::initializer_list<const char*> pieces) {
    for (const char* piece : pieces) {
        const std::size_t length = std::strlen(piece);
        if (write(2, piece, length) < 0) return;
    }
}

void OnTimeout(int) {
    Say({"replay: the input ", g_current, " ran out of its time\n"});
    _exit(1);
}

void MallocHook(const volatile void*, std::size_t size) {
    if (g_mallocLimit == 0 || size <= g_mallocLimit) return;
    char bytes[32];
    std::snprintf(bytes, sizeof bytes, "%zu", size);
    Say({"replay: the input ", g_current, " made an allocation of ", bytes, " bytes, over -malloc_limit_mb\n"});
    if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
    _exit(1);
}

void FreeHook(const volatile void*) {}

// The value of a flag "-name=value" in arg, or null.
const char* FlagValue(std::string_view arg, std::string_view name) {
    if (arg.size() <= name.size() + 2 || arg[0] != '-' || arg.substr(1, name.size()) != name ||
        arg[name.size() + 1] != '=')
        return nullptr;
    return arg.data() + name.size() + 2;
}

// The inputs below path (one file, or every regular file below a folder), in
// name order.
bool CollectInputs(const fs::path& path, std::vector<fs::path>* inputs) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        inputs->push_back(path);
        return true;
    }
    if (!fs::is_directory(path, ec)) return false;
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec)) found.push_back(it->path());
    }
    if (ec) return false;
    std::sort(found.begin(), found.end());
    inputs->insert(inputs->end(), found.begin(), found.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The inputs' stores are written through the write layer, as in the
    // tests: counted syncs that do not wait for the disk.
    StoreSetDiskSyncs(false);
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    unsigned timeout = 0;
    long rssLimitMb = 0;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (const char* v = FlagValue(arg, "timeout")) {
            timeout = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        } else if (const char* v = FlagValue(arg, "rss_limit_mb")) {
            rssLimitMb = std::strtol(v, nullptr, 10);
        } else if (const char* v = FlagValue(arg, "malloc_limit_mb")) {
            g_mallocLimit = static_cast<std::size_t>(std::strtoull(v, nullptr, 10)) << 20;
        } else if (!arg.empty() && arg[0] == '-') {
            continue;  // a flag of libFuzzer's own
        } else if (!CollectInputs(fs::absolute(argv[i]), &inputs)) {
            std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", argv[i]);
            return 1;
        }
    }
    if (g_mallocLimit && __sanitizer_install_malloc_and_free_hooks)
        __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
    signal(SIGALRM, OnTimeout);

    for (const fs::path& input : inputs) {
        std::snprintf(g_current, sizeof g_current, "%s", input.c_str());
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "replay: cannot read %s\n", g_current);
            return 1;
        }
        // A copy of exactly the input's size, so that the sanitizers see a
        // read past its end.
        std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        std::memcpy(data.get(), bytes.data(), bytes.size());
        alarm(timeout);
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
        alarm(0);
        struct rusage usage;
        if (rssLimitMb > 0 && getrusage(RUSAGE_SELF, &usage) == 0 && usage.ru_maxrss / 1024 > rssLimitMb) {
            std::fprintf(stderr, "replay: the input %s took the process to %ld MB, over -rss_limit_mb\n", g_current,
                         usage.ru_maxrss / 1024);
            return 1;
        }
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
