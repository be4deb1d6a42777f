#include "stores/imageplot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/implot_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class PlotRegistryTest : public UserStoreTest {};

struct PlotFileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using PlotFile = std::unique_ptr<FILE, PlotFileCloser>;

const std::string kEmptyRegistry = std::string("\x03\xd9\x02\x00" "f", 5) + std::string(4, '\0');

std::vector<PlotFixture> TwoPlots() {
    PlotFixture m31;
    m31.centreRa = 0.18648;
    m31.centreDec = 0.72028;
    m31.fieldSize = 0.0523;
    m31.width = 640;
    m31.height = 480;
    m31.fileName = "m31.jpg";
    m31.title = "Andromeda";
    PlotFixture m42 = m31;
    m42.centreRa = 1.46366;
    m42.centreDec = -0.09548;
    m42.fieldSize = 0.0175;
    m42.imageType = 4;
    m42.flags = 0;
    m42.fileName = "m42.fits";
    m42.title = "Orion Nebula";
    return {m31, m42};
}

TEST_F(PlotRegistryTest, MissingRegistryIsCreatedEmpty) {
    ASSERT_FALSE(fs::exists(kPlotFolder));
    uint32_t count = 99;
    PlotFile file(OpenPlotFile(&count));
    ASSERT_TRUE(file);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(std::ftell(file.get()), kPlotRecordsOffset);
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), kEmptyRegistry);
    PlotRecord record{};
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 0), 0);
}

TEST_F(PlotRegistryTest, ReadsRecordsByIndex) {
    const std::vector<PlotFixture> plots = TwoPlots();
    ASSERT_TRUE(WritePlotFile(plots));
    uint32_t count = 0;
    PlotFile file(OpenPlotFile(&count));
    ASSERT_TRUE(file);
    EXPECT_EQ(count, 2u);
    PlotRecord record{};
    ASSERT_EQ(ReadPlotRecord(file.get(), &record, 1), 1);
    EXPECT_EQ(record.centreRa, plots[1].centreRa);
    EXPECT_EQ(record.centreDec, plots[1].centreDec);
    EXPECT_EQ(record.fieldSize, plots[1].fieldSize);
    EXPECT_EQ(record.width, 640u);
    EXPECT_EQ(record.imageType, 4);
    EXPECT_STREQ(record.fileName, "m42.fits");
    EXPECT_STREQ(record.title, "Orion Nebula");
    // The same bytes as the file holds, whole.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record), sizeof record), PlotRecordBytes(plots[1]));
}

TEST_F(PlotRegistryTest, IndexPastTheCountGivesNothing) {
    // Three records on disk, two counted: the stale third is not a record.
    std::vector<PlotFixture> plots = TwoPlots();
    plots.push_back(plots[0]);
    ASSERT_TRUE(WritePlotFile(plots, 2));
    uint32_t count = 0;
    PlotFile file(OpenPlotFile(&count));
    ASSERT_TRUE(file);
    PlotRecord record{};
    record.width = 7;
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 2), 0);
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 0xFFFFFFFFu), 0);
    EXPECT_EQ(record.width, 7u);
    // A count beyond the records: the missing record does not read.
    file.reset();
    ASSERT_TRUE(WritePlotFile(TwoPlots(), 5));
    file.reset(OpenPlotFile(&count));
    ASSERT_TRUE(file);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 1), 1);
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 2), 0);
}

TEST_F(PlotRegistryTest, ExistingRegistryIsNeverReplaced) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: a folder of the registry's name
        bool opens;
    } cases[] = {
        {"two records", PlotFileBytes(TwoPlots()), true},
        {"foreign head", PlotFileBytes(TwoPlots(), -1, 12345), false},
        {"short head", kEmptyRegistry.substr(0, 7), false},
        {"empty file", std::string(), false},
        {"not a file", std::string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(kPlotFolder);
        if (std::string(c.name) == "not a file") {
            fs::create_directories(kPlotFilePath);
        } else {
            ASSERT_TRUE(WriteFileBytes(kPlotFilePath, c.bytes));
        }
        const std::string before = WholeFileState(kPlotFilePath);
        uint32_t count = 77;
        PlotFile file(OpenPlotFile(&count));
        EXPECT_EQ(file != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(count, 0u);
        }
        file.reset();
        EXPECT_EQ(WholeFileState(kPlotFilePath), before);
    }
    EXPECT_EQ(OpenPlotFile(nullptr), nullptr);
}

TEST_F(PlotRegistryTest, CreateReplacesWithAnEmptyRegistry) {
    ASSERT_TRUE(WritePlotFile(TwoPlots()));
    EXPECT_EQ(CreatePlotFile(), 1);
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), kEmptyRegistry);
    // Without the user folder nothing can be made.
    fs::remove_all("user");
    EXPECT_EQ(CreatePlotFile(), 0);
    uint32_t count = 0;
    EXPECT_EQ(OpenPlotFile(&count), nullptr);
    EXPECT_FALSE(fs::exists(kPlotFilePath));
}

TEST_F(PlotRegistryTest, FailuresLeaveTheRegistryAsItWas) {
    auto state = [] { return WholeFileState(kPlotFilePath); };
    auto userOnly = [] { fs::create_directory("user"); };
    auto folderOnly = [] { fs::create_directories(kPlotFolder); };
    auto twoPlots = [] {
        fs::create_directory("user");
        WritePlotFile(TwoPlots());
    };
    auto open = [] {
        uint32_t count = 0;
        FILE* file = OpenPlotFile(&count);
        if (!file) return 0;
        std::fclose(file);
        return 1;
    };
    std::vector<StoreOpCase> cases = {
        {"create, no folder yet", userOnly, [] { return CreatePlotFile(); }, state, true},
        {"create over two records", twoPlots, [] { return CreatePlotFile(); }, state, true},
        {"open, no registry", folderOnly, open, state, true},
    };
    RunFaultTable(cases);
}

}  // namespace
