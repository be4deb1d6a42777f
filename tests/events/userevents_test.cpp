// User events: the record AddUserEvent stores with and without objects, the
// refused object counts, and the description file: long lines, line breaks
// in a text, CRLF files, lines beyond the end, a last line without its line
// end, and appends that fail.
#include "events/userevents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "events/observability.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "tests/events/moon_fixtures.h"
#include "tests/fixtures/fault_table.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// Stores user events and their descriptions in the test's folders and reads both back. The two are
// tied together by a line number: the last argument of AddUserEvent is kept as the kind of the
// sub-event and names a line of the description file. Anything that shifts the lines would
// therefore give stored events the wrong text, which is why most of the description tests watch
// line numbers. FileText shows the raw bytes, while Description goes through the loader. Write
// faults are armed in state shared by all tests and have to be reset around each one.
constexpr double kJan2000 = 2451544.5;  // 2000 January 1, 0 h UT

class UserEventTest : public MoonFolders {
protected:
    void SetUp() override {
        MoonFolders::SetUp();
        StoreFaultReset();
    }
    // The reset comes before the base's cleanup, so a fault left armed by a test that stopped
    // early cannot reach it.
    void TearDown() override {
        StoreFaultReset();
        MoonFolders::TearDown();
    }
    EventFileHead Head() { return MakeMoonHead(site_, kEventSetAlmanac, 0); }

    LocationRecord site_ = MakeSite(0.0, 50.0);
};

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so the file is closed, with all its text written, when the
    // statement ends. Any older content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Description(int32_t index) {
    char line[kUserEventDescriptionSize];
    // The buffer starts full of letters without a NUL, so the loader itself has to end the string,
    // even when it finds no line.
    std::memset(line, 'x', sizeof line);
    LoadUserEventDescription(index, line);
    return line;
}

// An object at a fixed place of date with a magnitude.
ObjectRecord FixedObject(double raDeg, double decDeg, float magnitude, uint32_t id = 7) {
    ObjectRecord object;
    // Clearing first gives a definite value to the fields that are not set here.
    ClearObjectRecord(&object);
    object.objectType = kObjectStar;
    object.objectId = id;
    object.rightAscension = raDeg * kDegToRad;
    object.declination = decDeg * kDegToRad;
    object.magnitude = magnitude;
    return object;
}

TEST_F(UserEventTest, WithoutObjectsTheEventIsMarkedWithValuesAndRatingZero) {
    EventFileHead head = Head();
    ASSERT_EQ(AddUserEvent(&head, kJan2000 + 0.25, nullptr, 0, 3), 1);
    EXPECT_EQ(+head.count, 1);
    const std::vector<EventRecord> records = ReadAllRecords(head);
    ASSERT_EQ(records.size(), 1u);
    const EventRecord& r = records[0];
    const uint32_t body1 = r.body1Id, body2 = r.body2Id, type1 = r.body1Type, type2 = r.body2Type;
    EXPECT_EQ(+r.type, kEventUser);
    // The four values are joined by OR, so the result is 0 only if each of them is 0.
    EXPECT_EQ(body1 | body2 | type1 | type2, 0u);
    EXPECT_EQ(+r.subEventCount, 1);
    EXPECT_EQ(+r.sortColumn, 0);
    EXPECT_EQ(+r.time, kJan2000 + 0.25);
    const SubEvent& e = r.subEvents[0];
    EXPECT_EQ(+e.kind, 3);
    EXPECT_EQ(+e.time, kJan2000 + 0.25);
    EXPECT_EQ(+e.value1, 0.0);
    EXPECT_EQ(+e.value2, 0.0);
    EXPECT_EQ(+e.value3, 0.0);
    EXPECT_EQ(+e.rating, 0);
    EXPECT_EQ(+e.marked, 1);
    EXPECT_EQ(+r.subEvents[1].kind, -1);
}

TEST_F(UserEventTest, WithObjectsTheSkyIsRatedAtTheFirstObjectAndMarkedByItsScore) {
    // At local midnight of January 1 at 50 N (longitude 0): an object near
    // the zenith of the night sky and one far below the horizon.
    const double midnight = kJan2000 + 1.0;
    // Sidereal time at longitude 0 is 280.46 + 180.49 = 460.95, or about 101 degrees. An object at
    // right ascension 100 and declination 50 thus stands almost overhead at 50 N, and the one half
    // a turn away at declination -60 is some 80 degrees below the horizon.
    const double lst = 100.0;  // about the sidereal time of that midnight, degrees
    struct Case {
        const char* name;
        ObjectRecord first;
        bool marked;
    } cases[] = {
        {"high in a dark sky", FixedObject(lst, 50.0, 2.0f), true},
        {"below the horizon", FixedObject(lst + 180.0, -60.0, 2.0f), false},
    };
    int line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventFileHead head = Head();
        // The second object has another place, magnitude and identifier, so a rating taken from it
        // would not match the values expected for the first.
        const ObjectRecord objects[2] = {c.first, FixedObject(10.0, 10.0, 5.0f, 99)};
        ASSERT_EQ(AddUserEvent(&head, midnight, objects, 2, line), 1);
        const std::vector<EventRecord> records = ReadAllRecords(head);
        ASSERT_EQ(records.size(), 1u);
        const EventRecord& r = records[0];
        const uint32_t body1 = r.body1Id, body2 = r.body2Id, type1 = r.body1Type, type2 = r.body2Type;
        EXPECT_EQ(body1, 7u);
        EXPECT_EQ(body2, 99u);
        EXPECT_EQ(type1, kObjectStar);
        EXPECT_EQ(type2, kObjectStar);
        const SubEvent& e = r.subEvents[0];
        EXPECT_EQ(+e.kind, line);

        double darkness = 0.0, altitude = 0.0;
        const SkyRating rating = RateSkyAtInstant(&site_, midnight, c.first.rightAscension, c.first.declination,
                                                  &darkness, &altitude, nullptr, nullptr);
        EXPECT_EQ(+e.rating, rating);
        EXPECT_EQ(+e.value1, 0.0);
        EXPECT_DOUBLE_EQ(+e.value2, darkness);
        EXPECT_DOUBLE_EQ(+e.value3, altitude);
        EXPECT_EQ(e.marked != 0, c.marked);
        // Ties the mark to its rule: a score above zero for the first object's type and magnitude.
        EXPECT_EQ(ScoreSkyRating(rating, kObjectStar, 2.0) > 0.0, c.marked);
        ++line;
    }
}

TEST_F(UserEventTest, AnObjectCountOutsideZeroToTwoWritesNothing) {
    // There really are three objects, so the count of 3 is refused for its value and reads nothing
    // beyond the array.
    const ObjectRecord objects[3] = {FixedObject(1, 1, 1), FixedObject(2, 2, 2), FixedObject(3, 3, 3)};
    for (int32_t count : {-1, 3}) {
        EventFileHead head = Head();
        EXPECT_EQ(AddUserEvent(&head, kJan2000, objects, count, 0), 0) << count;
        // The count is checked before any file is made, so a refused event leaves none behind.
        EXPECT_FALSE(fs::exists(EventFilePath(&site_, kEventSetAlmanac))) << count;
    }
    EventFileHead head = Head();
    // A null list is accepted only together with a count of 0.
    EXPECT_EQ(AddUserEvent(&head, kJan2000, nullptr, 1, 0), 0);
    EXPECT_FALSE(fs::exists(EventFilePath(&site_, kEventSetAlmanac)));
}

TEST_F(UserEventTest, TheSameEventTwiceIsStoredOnce) {
    EventFileHead head = Head();
    ASSERT_EQ(AddUserEvent(&head, kJan2000, nullptr, 0, 0), 1);
    // 0 means that nothing was added; the record already there stays the only one.
    EXPECT_EQ(AddUserEvent(&head, kJan2000, nullptr, 0, 0), 0);
    EXPECT_EQ(+head.count, 1);
    EXPECT_EQ(ReadAllRecords(head).size(), 1u);
}

TEST_F(UserEventTest, LongDescriptionsKeepTheLineNumbersOfTheLaterOnes) {
    const std::string longText(300, 'a');
    ASSERT_EQ(AppendUserEventDescription(longText.c_str()), 1);
    ASSERT_EQ(AppendUserEventDescription("second"), 1);
    ASSERT_EQ(AppendUserEventDescription("third"), 1);
    EXPECT_EQ(FileText(kUserEventDescriptionPath), longText + "\nsecond\nthird\n");
    EXPECT_EQ(Description(0), std::string(254, 'a'));
    EXPECT_EQ(Description(1), "second");
    EXPECT_EQ(Description(2), "third");
}

TEST_F(UserEventTest, ALineBreakInADescriptionIsWrittenAsBlanks) {
    // Each break character becomes one blank, so the CR and LF pair leaves two. The text is a
    // writable array, which lets the test notice if the call changes it.
    char text[] = "one\r\ntwo\nthree";
    const std::string before = text;
    ASSERT_EQ(AppendUserEventDescription(text), 1);
    ASSERT_EQ(AppendUserEventDescription("next"), 1);
    EXPECT_EQ(text, before);  // the caller's text is left as it was
    EXPECT_EQ(FileText(kUserEventDescriptionPath), "one  two three\nnext\n");
    EXPECT_EQ(Description(1), "next");
}

TEST_F(UserEventTest, DescriptionLinesOfAFileAsItStands) {
    struct Case {
        const char* name;
        std::string file;  // empty: no file
        int32_t index;
        std::string expected;
    } cases[] = {
        {"missing file", "", 0, ""},
        {"CRLF line ends", "first\r\nsecond\r\nthird\r\n", 1, "second"},
        {"beyond the end: the last line", "first\nsecond\n", 5, "second"},
        {"last line without its line end", "first\nsecond", 9, "second"},
        {"negative line number", "first\n", -1, ""},
        {"empty line", "first\n\nthird\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case; an empty text below then means that there is no
        // file at all.
        fs::remove(kUserEventDescriptionPath);
        if (!c.file.empty()) WriteText(kUserEventDescriptionPath, c.file);
        EXPECT_EQ(Description(c.index), c.expected);
    }
}

TEST_F(UserEventTest, AnAppendToALastLineWithoutItsLineEndStartsANewLine) {
    WriteText(kUserEventDescriptionPath, "first\nsecond");
    ASSERT_EQ(AppendUserEventDescription("third"), 1);
    EXPECT_EQ(FileText(kUserEventDescriptionPath), "first\nsecond\nthird\n");
}

TEST_F(UserEventTest, TheFolderIsMadeForTheFirstDescription) {
    fs::remove_all("user/events");
    ASSERT_EQ(AppendUserEventDescription("first"), 1);
    EXPECT_EQ(FileText(kUserEventDescriptionPath), "first\n");
}

TEST_F(UserEventTest, AFailedAppendLeavesTheFileAsItWas) {
    WriteText(kUserEventDescriptionPath, "first\n");
    for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
        // The fault strikes the k-th storage call. If an append needs fewer calls than that, it
        // succeeds, and the first branch below checks the full text.
        for (long k = 1; k <= 3; ++k) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " call " << k);
            StoreFaultReset();
            StoreFaultArm(k, mode, 2);
            const int result = AppendUserEventDescription("second");
            // Read before the reset, which clears the fault's state. The reset in turn must come
            // before the second append below, so that this one runs without a fault.
            const bool fired = StoreFaultFired() != 0;
            StoreFaultReset();
            const std::string now = FileText(kUserEventDescriptionPath);
            if (result == 1) {
                EXPECT_EQ(now, "first\nsecond\n");
            } else if (mode == kStoreFaultSingle) {
                EXPECT_TRUE(fired);
                // After a single failed call the append has to undo its own work, so the old bytes
                // are back exactly.
                EXPECT_EQ(now, "first\n");
            } else {
                // A crash may tear the new line; the old lines stay, and the
                // next append starts a line of its own.
                EXPECT_EQ(now.rfind("first\n", 0), 0u);
                ASSERT_EQ(AppendUserEventDescription("third"), 1);
                EXPECT_EQ(Description(0), "first");
                const std::string text = FileText(kUserEventDescriptionPath);
                // The last seven characters are the line break, the five letters and the final
                // break. A torn "sec" must thus have been closed off: "first", "sec", "third" on
                // three lines.
                EXPECT_EQ(text.substr(text.size() - 7), "\nthird\n");
            }
            WriteText(kUserEventDescriptionPath, "first\n");
        }
    }
}

TEST_F(UserEventTest, ReadingLineByLine) {
    // The reader takes 254 of the 400 letters and drops the other 146 along with the CR and LF, so
    // the second call starts at the next real line. The third finds the end of the file and gives
    // 0.
    WriteText(kUserEventDescriptionPath, std::string(400, 'b') + "\r\nshort\n");
    UniqueFile file(OpenUserEventDescriptions());
    ASSERT_TRUE(file);
    char line[kUserEventDescriptionSize];
    ASSERT_EQ(ReadUserEventDescription(file.get(), line), 1);
    EXPECT_EQ(std::string(line), std::string(254, 'b'));
    ASSERT_EQ(ReadUserEventDescription(file.get(), line), 1);
    EXPECT_STREQ(line, "short");
    EXPECT_EQ(ReadUserEventDescription(file.get(), line), 0);
}

}  // namespace
