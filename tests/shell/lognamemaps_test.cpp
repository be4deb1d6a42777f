// The Logs tab's name-mapping tables and the clean-up of the 1.x names they
// are keyed by.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "shell/importlog/lognamemaps.h"
#include "tests/shell/log_fixture.h"

namespace {

using namespace ferrimo::test;

class LogNameMaps : public LogWorkTest {};

TEST(LogNames, StripControlChars) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"Ann\tLee", "AnnLee"}, {"\r\nBob\n", "Bob"}, {"\t\t", ""}, {"plain", "plain"}, {"", ""}};
    for (const auto& c : cases) {
        // StripControlChars edits its argument in place, so each literal is first copied into a
        // writable buffer; every input here, with its terminator, fits in 32 bytes.
        char text[32];
        std::strcpy(text, c.in);
        StripControlChars(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
    // A null pointer has to be accepted: the test gets past this line only if the call returns.
    StripControlChars(nullptr);
}

TEST_F(LogNameMaps, MappingTables) {
    ObserverRecord observer;
    std::memset(&observer, 0, sizeof observer);
    InitObserver(&observer, "Ann", 40, 0.0, 0.5);
    ASSERT_EQ(MapObserverName(&observer, "JOHN", 3), 1);
    auto instrument = std::make_unique<InstrumentRecord>();
    std::memset(instrument.get(), 0, sizeof *instrument);
    instrument->id = 7;
    // Seventy characters are more than the key holds, yet the mapping succeeds; the look-up below
    // finds it by the first 65.
    const std::string longName(70, 'x');
    ASSERT_EQ(MapInstrumentName(instrument.get(), longName.c_str()), 1);

    const ObserverMapEntry* mapped = FindMappedObserver("JOHN");
    ASSERT_TRUE(mapped);
    EXPECT_STREQ(mapped->observer.name, "Ann");
    const uint32_t storeIndex = mapped->storeIndex;
    EXPECT_EQ(storeIndex, 3u);
    EXPECT_FALSE(FindMappedObserver("John"));                         // exact, with case
    EXPECT_TRUE(FindMappedInstrument(std::string(65, 'x').c_str()));  // the key keeps 65 characters

    // Makes the next mapping fail. The first try for "Bob" returns 0 and leaves the count at 1,
    // and the same call then succeeds, so a failure neither adds an entry nor blocks a retry.
    FailLogNameMapsForTest(1);
    EXPECT_EQ(MapObserverName(&observer, "Bob", 0), 0);
    EXPECT_EQ(MappedObserverCount(), 1u);
    EXPECT_EQ(MapObserverName(&observer, "Bob", 0), 1);

    FreeLogNameMaps();
    FreeLogNameMaps();  // the second free finds nothing to free
    EXPECT_EQ(MappedObserverCount(), 0u);
    EXPECT_EQ(MappedInstrumentCount(), 0u);
    EXPECT_FALSE(FindMappedObserver("JOHN"));
}

}  // namespace
