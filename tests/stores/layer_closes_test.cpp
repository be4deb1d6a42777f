// The streams of the write layer are closed by the layer only, and each close
// takes the layer's name of the stream along; the stores close theirs through
// it on every way out of a call (none is closed around the layer).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "files/change/storefile.h"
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

// A stream of the layer is closed by the layer only: it cannot be copied or
// made of a raw stream, and nothing hands its FILE* out to be closed.
static_assert(!std::is_copy_constructible_v<StoreStream>);
static_assert(!std::is_copy_assignable_v<StoreStream>);
static_assert(!std::is_constructible_v<StoreStream, FILE*>);
static_assert(std::is_nothrow_move_constructible_v<StoreStream>);

// Every way a stream ends takes the layer's name of it along: the address is
// named by nothing afterwards, and the next stream is named by its own path.
TEST_F(LayerClosesTest, AClosedStreamLeavesNoNameAndTheNextIsNamedByItsOwnPath) {
    const std::vector<std::pair<const char*, std::function<void(StoreStream&)>>> ends = {
        {"StoreClose", [](StoreStream& s) { EXPECT_EQ(StoreClose(s), 1); }},
        {"reset", [](StoreStream& s) { s.reset(); }},
        {"moved over", [](StoreStream& s) { s = StoreStream(); }},
        {"its owner goes", [](StoreStream& s) { StoreStream gone = std::move(s); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        UserFiles({{kLocationStorePath, std::string(2, '\0')}, {kInstrumentStorePath, std::string(8, '\0')}})();
        StoreStream first = StoreOpen(kLocationStorePath, "r+b");
        ASSERT_NE(first.get(), nullptr);
        FILE* const address = first.get();
        EXPECT_EQ(StoreStreamPath(address), kLocationStorePath);
        {
            LayerStreamCloseWatch watch;
            end(first);
            EXPECT_EQ(watch.ClosedAround(), std::vector<std::string>{});
        }
        EXPECT_EQ(first.get(), nullptr);
        EXPECT_EQ(StoreStreamPath(address), "");  // the address only: nothing is read there
        StoreStream next = StoreOpen(kInstrumentStorePath, "r+b");
        ASSERT_NE(next.get(), nullptr);
        EXPECT_EQ(StoreStreamPath(next.get()), kInstrumentStorePath);
    }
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
