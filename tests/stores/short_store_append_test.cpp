// The appends of the counted stores and registries, over every store: a
// store whose count names more records than the file holds (a damaged count)
// refuses the append and stays byte for byte, instead of getting the new
// record far past the end of the file; and an append whose writes fail, part
// way too (a disk that fills up), leaves the file byte for byte, with nothing
// of the record past the count.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/instruments.h"
#include "stores/charts.h"
#include "stores/instruments.h"
#include "stores/locations.h"
#include "stores/observers.h"
#include "stores/registry.h"
#include "stores/schemes.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/prefs_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/fixtures/store_samples.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

int WithFile(const char* path, const std::function<int(FILE*)>& op) {
    FILE* file = std::fopen(path, "r+b");
    if (!file) return -1;
    const int result = op(file);
    std::fclose(file);
    return result;
}

TEST_F(UserStoreTest, AppendToAStoreShorterThanItsCountIsRefused) {
    struct Case {
        const char* name;
        const char* path;
        std::function<void()> write;  // a count above the records written
        std::function<int()> append;
    };
    const uint32_t stamp[2] = {1, 2};
    const Case cases[] = {
        {"charts", "user/charts.bin",
         [] {
             WriteChartStoreFile("user/charts.bin", 60000, {{"One", 0, 255, 0, 0x33}});
         },
         [] {
             auto record = std::make_unique<ChartRecord>();
             std::memset(record.get(), 0, sizeof *record);
             return WithFile("user/charts.bin", [&](FILE* f) { return AppendChart(f, record.get()); });
         }},
        {"instruments", "user/instr.bin",
         [] {
             WriteInstrumentStoreFile("user/instr.bin", 9, 50000, {{1, 0, "SCOPE", 0x5a}});
         },
         [] {
             auto record = std::make_unique<InstrumentRecord>();
             std::memset(record.get(), 0, sizeof *record);
             return WithFile("user/instr.bin", [&](FILE* f) { return AppendInstrument(f, record.get()); });
         }},
        {"schemes", "user/ms.bin",
         [] {
             WriteSchemeStoreFile("user/ms.bin", 40000, {{"Evening", 1}});
         },
         [] {
             const std::string settings(1849, '\x07');
             return WithFile("user/ms.bin", [&](FILE* f) { return AppendScheme(f, settings.data(), "Deep"); });
         }},
        {"scheme registry", "user/schemeregistry.bin",
         [] {
             WriteSchemeRegistryFile("user/schemeregistry.bin", 1000000000u, {{"Evening", 0, 1, 2}});
         },
         [&stamp] { return RegisterScheme("Morning", stamp, 0); }},
        {"eyepiece pool", "user/eyep.bin",
         [] { WriteEyepiecePool("user/eyep.bin", DefaultEyepiecePool(), std::nullopt, uint16_t{30000}); },
         [] { return AppendEyepiece("Wide 20", 20.0, 82.0) != 0 ? 1 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        const std::string before = ReadFileBytes(c.path);
        EXPECT_EQ(c.append(), 0);
        EXPECT_EQ(ReadFileBytes(c.path), before);
    }
}

// One append of each store, on a store of one or two records.
struct AppendRow {
    const char* name;
    const char* path;
    std::function<void()> write;
    std::function<int()> append;
};

std::vector<AppendRow> AppendRows() {
    static const uint32_t stamp[2] = {5, 6};
    auto inUser = [](std::function<void()> write) {
        return [write] {
            fs::create_directory("user");
            write();
        };
    };
    return {
        {"locations", "user/loc.bin",
         inUser([] { WriteLocationStoreFile("user/loc.bin", 1, {Site("Home", 1.8, 0.7)}); }),
         [] {
             return WithFile("user/loc.bin", [](FILE* f) {
                 LocationStoreEntry e;
                 std::memcpy(&e, LocationEntryBytes(Site("New", 1.0, 0.5)).data(), sizeof e);
                 return AppendLocation(f, &e.record, &e.extra);
             });
         }},
        {"observers", "user/observer.bin", inUser([] {
             WriteObserverStoreFile("user/observer.bin", 1, {{"Ann", 40, 6.5, 0.5}});
         }),
         [] {
             return WithFile("user/observer.bin", [](FILE* f) {
                 ObserverRecord r;
                 std::memcpy(&r, ObserverRecordBytes({"New", 30, 7.0, 1.0}).data(), sizeof r);
                 return AppendObserver(f, &r);
             });
         }},
        {"charts", "user/charts.bin", inUser([] {
             WriteChartStoreFile("user/charts.bin", 1, {{"One", 0, 255, 0, 0x33}});
         }),
         [] {
             auto record = std::make_unique<ChartRecord>();
             std::memset(record.get(), 0x21, sizeof *record);
             return WithFile("user/charts.bin", [&](FILE* f) { return AppendChart(f, record.get()); });
         }},
        {"instruments", "user/instr.bin", inUser([] {
             WriteInstrumentStoreFile("user/instr.bin", 1, 1, {{1, 0, "SCOPE", 0x5a}});
         }),
         [] {
             auto record = std::make_unique<InstrumentRecord>();
             std::memset(record.get(), 0x33, sizeof *record);
             return WithFile("user/instr.bin", [&](FILE* f) { return AppendInstrument(f, record.get()); });
         }},
        {"schemes", "user/ms.bin", inUser([] {
             WriteSchemeStoreFile("user/ms.bin", 1, {{"Evening", 1}});
         }),
         [] {
             const std::string settings(1849, '\x07');
             return WithFile("user/ms.bin", [&](FILE* f) { return AppendScheme(f, settings.data(), "Deep"); });
         }},
        {"scheme registry", "user/schemeregistry.bin", inUser([] {
             WriteSchemeRegistryFile("user/schemeregistry.bin", 1, {{"Evening", 0, 1, 2}});
         }),
         [] { return RegisterScheme("Morning", stamp, 0); }},
        {"registry", "registry.bin",
         [] {
             WriteRegistryFile("registry.bin", {{"first", 1, 2}});
         },
         [] { return AddRegistryRecord("registry.bin", "second", stamp, kRegistryExact); }},
    };
}

// Every write-side call of the append made to fail, leaving none, one or
// 3,000 bytes of its write: the append reports the failure and the file is
// byte for byte as before, past its count too.
TEST_F(UserStoreTest, AFailedAppendLeavesNothingPastTheCount) {
    std::vector<StoreOpCase> cases;
    for (const AppendRow& row : AppendRows()) {
        const std::string path = row.path;
        cases.push_back({row.name, row.write, row.append, [path] { return WholeFileState(path); }});
    }
    RunFaultTable(cases);
}

// The same with a real short write: the file may grow by only a part of the
// record (a process file-size limit standing for a disk with a few KiB
// left), in a child process that the limit does not outlive.
TEST_F(UserStoreTest, AnAppendCutShortByTheDiskLeavesNothingPastTheCount) {
    for (const AppendRow& row : AppendRows()) {
        SCOPED_TRACE(row.name);
        fs::remove_all("user");
        fs::remove_all("registry.bin");
        row.write();
        const std::string before = ReadFileBytes(row.path);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = static_cast<rlim_t>(before.size()) + 30;
            const struct rlimit cap = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &cap) != 0) _exit(3);
            _exit(row.append() == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the append reported success";
        EXPECT_TRUE(ReadFileBytes(row.path) == before)
            << ReadFileBytes(row.path).size() << " bytes, not " << before.size();
    }
}

}  // namespace
