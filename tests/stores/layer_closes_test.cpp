// The stores close the streams they open for writing through the write layer
// (StoreClose), on every way out of a call: one closed with fclose would leave
// the layer naming its address, so that the next stream there is named by the
// old path.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/disk/storefile.h"
#include "stores/charts.h"
#include "stores/horizons.h"
#include "stores/instruments.h"
#include "stores/locations.h"
#include "stores/settings.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/main/stream_closes.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class LayerClosesTest : public UserStoreTest {};

// The user folder afresh, holding the given files.
std::function<void()> UserFiles(std::vector<std::pair<std::string, std::string>> files) {
    return [files] {
        fs::remove_all("user");
        fs::create_directory("user");
        for (const auto& [path, bytes] : files) ASSERT_TRUE(WriteFileBytes(path, bytes));
    };
}

TEST_F(LayerClosesTest, AStreamClosedAroundTheLayerKeepsItsName) {
    // What the watch sees, and why it matters: the layer still names the
    // address of a stream closed with fclose.
    UserFiles({{kLocationStorePath, std::string(2, '\0')}})();
    FILE* stream = StoreOpen(kLocationStorePath, "r+b");
    ASSERT_NE(stream, nullptr);
    std::vector<std::string> seen;
    {
        LayerStreamCloseWatch watch;
        std::fclose(stream);
        seen = watch.ClosedAround();
    }
    EXPECT_EQ(seen, std::vector<std::string>{kLocationStorePath});
    EXPECT_EQ(StoreStreamPath(stream), kLocationStorePath);  // the address only: nothing is read there

    stream = StoreOpen(kLocationStorePath, "r+b");
    ASSERT_NE(stream, nullptr);
    {
        LayerStreamCloseWatch watch;
        EXPECT_EQ(StoreClose(stream), 1);
        seen = watch.ClosedAround();
    }
    EXPECT_EQ(seen, std::vector<std::string>{});
    EXPECT_EQ(StoreStreamPath(stream), "");
}

TEST_F(LayerClosesTest, TheStoresCloseTheirStreamsThroughTheLayer) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<void()> run;
    };
    const std::string shortCount(1, '\0');  // a count that does not read
    LocationRecord site{};
    char siteName[] = "Home";
    InitLocation(&site, 0.1, 0.8, 100.0, 6.0, 0, siteName);
    const std::vector<Case> cases = {
        {"a counted store whose count does not read", UserFiles({{kLocationStorePath, shortCount}}),
         [] {
             uint16_t count = 0;
             EXPECT_EQ(OpenLocationStore(&count), nullptr);
         }},
        {"an instrument store whose head does not read", UserFiles({{kInstrumentStorePath, shortCount}}),
         [] {
             uint32_t count = 0;
             EXPECT_EQ(OpenInstrumentStore(&count), nullptr);
         }},
        {"a chart store whose count does not read", UserFiles({{kChartStorePath, shortCount}}),
         [] {
             uint32_t count = 0;
             EXPECT_EQ(OpenChartStore(&count), nullptr);
         }},
        {"the settings blocks", UserFiles({}),
         [] {
             ResetSettingsBlockFile();
             CheckSettingsBlockFile();
             const char data[] = "settings";
             PutSettingsBlock(data, sizeof data, 7);
             char back[sizeof data] = {};
             GetSettingsBlock(back, sizeof back, 7);
             DeleteSettingsBlock(7);
         }},
        {"a horizon profile", UserFiles({}),
         [site] {
             CreateDefaultHorizonProfile(&site);
             HorizonProfile points;
             LoadHorizonProfile(&site, points);
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamsClosedAroundUnderFaults(c.setup, c.run), std::vector<std::string>{}) << c.name;
}

}  // namespace
