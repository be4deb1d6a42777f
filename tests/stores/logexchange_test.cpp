/*
 * Checks the registry of imported logs, a counted list of titles with file times, by adding and
 * finding entries and comparing the file's bytes with those of a fixture writer. The second test
 * repeats an add on an empty folder, an append and an in-place update under injected write faults.
 */
#include "stores/logexchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/registry_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class LogRegistryTest : public UserStoreTest {};

// Both halves differ between the two times, so an update that writes only one half shows up.
constexpr FILETIME kSpring{0x11111111u, 0x01d00000u};
constexpr FILETIME kAutumn{0x22222222u, 0x01d00001u};

TEST_F(LogRegistryTest, TitlesAreMatchedIgnoringCase) {
    FILETIME time{};
    EXPECT_EQ(FindLogRegistryEntry("Spring log", &time), -1);  // no registry yet
    ASSERT_EQ(AddLogRegistryEntry("Spring log", &kSpring), 1);  // makes "user/log" and the registry
    ASSERT_EQ(AddLogRegistryEntry("Autumn log", &kSpring), 1);

    // Another letter case is the same file: its time is updated in place.
    ASSERT_EQ(AddLogRegistryEntry("SPRING LOG", &kAutumn), 1);
    // The matched entry keeps its place and its first spelling, "Spring log"; only its time
    // changes.
    EXPECT_EQ(ReadFileBytes(kLogRegistryPath),
              RegistryBytes({{"Spring log", kAutumn.dwLowDateTime, kAutumn.dwHighDateTime},
                             {"Autumn log", kSpring.dwLowDateTime, kSpring.dwHighDateTime}}));
    EXPECT_EQ(FindLogRegistryEntry("spring log", &time), 0);
    EXPECT_EQ(time.dwLowDateTime, kAutumn.dwLowDateTime);
    EXPECT_EQ(time.dwHighDateTime, kAutumn.dwHighDateTime);
    EXPECT_EQ(FindLogRegistryEntry("autumn LOG", nullptr), 1);

    // A title longer than 37 characters is kept, and found, as its first 37.
    const std::string longTitle = std::string(37, 'L') + " of the year";
    // The title has 49 characters. Both the add and the search cut it to 37, so the three look-ups
    // share one key and give index 2.
    ASSERT_EQ(AddLogRegistryEntry(longTitle.c_str(), &kSpring), 1);
    EXPECT_EQ(FindLogRegistryEntry(longTitle.c_str(), nullptr), 2);
    EXPECT_EQ(FindLogRegistryEntry(std::string(37, 'l').c_str(), nullptr), 2);

    // Without a time the add is refused with 0 and leaves no entry behind.
    EXPECT_EQ(AddLogRegistryEntry("No time", nullptr), 0);
    EXPECT_EQ(FindLogRegistryEntry("No time", nullptr), -1);
}

TEST_F(LogRegistryTest, FailuresLeaveTheRegistryAsItWas) {
    // A failed append may leave its record behind the counted ones.
    auto state = [] { return CountedState32(kLogRegistryPath, 4, 0, 46); };
    auto none = [] { fs::create_directories("user/log"); };
    // The fixture writer lays out these entries, so the setup does not depend on the add under
    // test.
    auto two = [] {
        fs::create_directories("user/log");
        WriteRegistryFile(kLogRegistryPath, {{"Spring log", 1, 2}, {"Autumn log", 3, 4}});
    };
    RunFaultTable({
        {"first title", none, [] { return AddLogRegistryEntry("Spring log", &kSpring); }, state, true},
        {"new title", two, [] { return AddLogRegistryEntry("Winter log", &kSpring); }, state, true},
        {"new time", two, [] { return AddLogRegistryEntry("autumn LOG", &kAutumn); }, state, true},
    });
}

}  // namespace
