// A store whose count names more records than the file holds (a damaged
// count): every append refuses it and leaves the file byte for byte, instead
// of writing the new record far past the end of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/instruments.h"
#include "stores/charts.h"
#include "stores/instruments.h"
#include "stores/schemes.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/prefs_writer.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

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

}  // namespace
