// The duplicate test of the log store called on its own: the serial of the
// first stored entry of the object that it finds equal (names without case,
// the instant, the description), -1 when none is, and the record's length
// set to the description's when an entry got as far as the descriptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalogs/smallbodies.h"
#include "logbook/logstore.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_files.h"

namespace {

using namespace ferrimo::test;

class LogDuplicateTest : public UserStoreTest {
protected:
    void TearDown() override {
        ResetMinorPlanetFolders();
        UserStoreTest::TearDown();
    }
};

LogEntryFixture Entry(const std::string& observer, const char* description) {
    LogEntryFixture e = GalaxyEntry(224, 2451984.75, observer);
    e.hasDescription = description != nullptr;
    e.description = description ? description : "";
    return e;
}

ObjectRecord Galaxy(uint32_t id) {
    ObjectRecord object;
    ClearObjectRecord(&object);
    object.objectType = kObjectGalaxy;
    object.objectId = id;
    object.classFlags = kClassGalaxy;
    return object;
}

TEST_F(LogDuplicateTest, TheFirstEqualEntryOfTheObjectOrNone) {
    // Serial 0 by Ann without a description, 1 by Bob with one, 2 by Bob
    // with a longer one; all at one instant.
    ASSERT_EQ(AddLogFixture(Entry("Ann", nullptr)), 0);
    ASSERT_EQ(AddLogFixture(Entry("Bob", "Core")), 1);
    ASSERT_EQ(AddLogFixture(Entry("Bob", "Core and arms")), 2);

    constexpr uint32_t kUntouched = 0x5a5a5a5a;
    struct Case {
        const char* what;
        LogEntryFixture entry;
        const char* description;
        int64_t serial;
        uint32_t length;  // of the record afterwards
    };
    LogEntryFixture later = Entry("bob", nullptr);
    later.julianDay += 1.0 / 1440.0;
    LogEntryFixture elsewhere = Entry("Bob", nullptr);
    elsewhere.site = "Field";
    const std::vector<Case> cases = {
        {"no description against none", Entry("ANN", nullptr), nullptr, 0, 0},
        {"the description in other case", Entry("bob", nullptr), "CORE", 1, 4},
        {"the longer description", Entry("Bob", nullptr), "core AND arms", 2, 13},
        {"a description that no entry has", Entry("Bob", nullptr), "Arms", -1, 4},
        {"none against a description", Entry("Bob", nullptr), nullptr, -1, 0},
        {"a description where none was stored", Entry("Ann", nullptr), "Core", -1, 4},
        {"no entry of the observer", Entry("Cy", nullptr), "Core", -1, kUntouched},
        {"a minute later", later, "Core", -1, kUntouched},
        {"another site", elsewhere, "Core", -1, kUntouched},
    };
    const ObjectRecord object = Galaxy(224);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogEntryRecord rec = LogRecordOf(c.entry);
        rec.descriptionLength = kUntouched;
        EXPECT_EQ(FindDuplicateLogEntry(&rec, &object, c.description), c.serial);
        EXPECT_EQ(uint32_t{rec.descriptionLength}, c.length);
    }

    // Another object of the class has no entries; null arguments find none.
    LogEntryRecord rec = LogRecordOf(Entry("Ann", nullptr));
    const ObjectRecord other = Galaxy(225);
    EXPECT_EQ(FindDuplicateLogEntry(&rec, &other, nullptr), -1);
    EXPECT_EQ(FindDuplicateLogEntry(nullptr, &object, nullptr), -1);
    EXPECT_EQ(FindDuplicateLogEntry(&rec, nullptr, nullptr), -1);
}

}  // namespace
