// The event list's texts and orders: the date and time of an instant by
// night or by day, the comparisons of values and scores, sub-events sorted
// by a column and written back to their record, and the user objects that
// the event files of "user/events" refer to.
#include "events/eventtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "events/showers.h"
#include "events/userevents.h"
#include "files/change/storefile.h"
#include "objects/identity.h"
#include "tests/astro/context_fixtures.h"
#include "tests/events/driver_fixtures.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/event_files.h"

namespace {

using namespace ferrimo::test;

// Serves two tests: how the comparisons order an undefined value, and whether a set whose start is
// undefined is passed over.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(EventDateTime, TheLocalDateByNightOrByDayAndTheClockTime) {
    // Zone +2: local time is UT + 2 h.
    const LocationRecord site = MakeSite(-30.0, 50.0, 0.0, 2.0);
    // A nonzero night asks for the date of the night, zero for the calendar date. The year must
    // step back too: 23.5 h UT on December 31 is 01:30 local on January 1, yet the night is still
    // 2023 Dec 31.
    struct Case {
        const char* name;
        double julianDay;
        int night;
        const char* date;
        const char* time;
    } cases[] = {
        {"evening", JulianDayFromDate(3, 9, 2024, 19.5), 0, "2024 Mar  9", "21:30"},
        {"after midnight by day", JulianDayFromDate(3, 9, 2024, 23.0), 0, "2024 Mar 10", "01:00"},
        {"after midnight by night", JulianDayFromDate(3, 9, 2024, 23.0), 1, "2024 Mar  9", "01:00"},
        {"noon by night", JulianDayFromDate(3, 10, 2024, 10.0), 1, "2024 Mar 10", "12:00"},
        {"the first night of a year", JulianDayFromDate(12, 31, 2023, 23.5), 1, "2023 Dec 31", "01:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char date[32], time[32];
        FormatEventDateTime(date, time, &site, c.julianDay, c.night);
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.time);
    }
}

TEST(EventCompare, ValuesAndScores) {
    // A NaN compares greater than a number and equal to another NaN. Plain < and > would call it
    // equal to everything, which is no consistent order, and a sort needs one. The two zeros are
    // equal in spite of their signs.
    const struct {
        double a, b;
        int order;
    } doubles[] = {{1.0, 2.0, -1}, {2.0, 1.0, 1}, {-0.0, 0.0, 0}, {kNaN, 1.0, 1}, {1.0, kNaN, -1}, {kNaN, kNaN, 0}};
    for (const auto& c : doubles) EXPECT_EQ(CompareDoubles(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(CompareInts(-5, 3), -1);
    EXPECT_EQ(CompareInts(7, 7), 0);
    EXPECT_EQ(CompareInts(8, -7), 1);

    // Darkness in the high byte, altitude in the low byte: the darker, higher
    // sky scores better and comes first.
    const SkyRating dark = 0xF0C0, dim = 0x4020;
    // The result is that of a sort, so the better score gives -1 and goes to the front: 0xF0C0 has
    // darkness 0xF0 and altitude 0xC0, against 0x40 and 0x20 for the dim sky.
    EXPECT_EQ(CompareSubEventScores(dark, dim, kObjectSolarSystem, 5.0), -1);
    EXPECT_EQ(CompareSubEventScores(dim, dark, kObjectSolarSystem, 5.0), 1);
    EXPECT_EQ(CompareSubEventScores(dim, dim, kObjectSolarSystem, 5.0), 0);
    // Without a record being sorted, sub-events compare equal.
    SubEvent a{}, b{};
    // The times differ, 1.0 against 0.0, so the 0 expected below cannot come from equal times.
    a.time = 1.0;
    EXPECT_EQ(CompareSubEvents(&a, &b), 0);
}

// ---- Titles, columns and descriptions ---------------------------------------------

constexpr double kNight = 2451564.5;  // 2000 January 21, 0 h UT
// Julian days count in days, so an hour is a 24th; kNight + 13.0 * kHour is 13 h UT on January 21.
constexpr double kHour = 1.0 / 24.0;

// A site at zone 0 named "Home" with a shower table and three description
// lines, in the finder's folders with the ephemeris (the shower peaks
// follow the Sun); the events of a list are written as records of its
// standing set.
class EventTextTest : public EventsFolders {
protected:
    // The base class goes first, as the paths used here are relative. A fatal assertion inside it
    // returns only from the base's own SetUp, hence the check before anything is written.
    void SetUp() override {
        EventsFolders::SetUp();
        if (HasFatalFailure()) return;
        std::filesystem::create_directories("user/events");
        // The radiant is in radians, and the expected texts of the shower follow from it: 4.03 rad
        // of right ascension is 15.39 h, shown as 15h24m, and 0.86 rad of declination is 49.27
        // degrees, shown as 49 degrees 16 minutes. The last number is the ZHR of 110.
        ASSERT_TRUE(
            WriteShowerFile(kShowerFilePath, {{"Quadrantids", 12, 28, 1, 12, 283.2 * kDegToRad, 4.03, 0.86, 110}}));
        // The kind of a user event is the index of its line, from 0: kind 1 gives "the comet at
        // dusk". A kind past the end gives the last line, a negative one an empty text.
        ASSERT_TRUE(WriteFileBytes(kUserEventDescriptionPath, "first light\nthe comet at dusk\nlast of the three\n"));
        // Kind and site name together lead to the file, so they must agree with what Write() puts
        // into "user/events/Home.bin"; otherwise the summaries find no records.
        head_.kind = kEventSetPair;
        head_.site = MakeSite(-8.0, 50.0);
        std::strcpy(head_.site.name, "Home");
    }
    // A record of one sub-event of the kind at the time, with values 2
    // degrees apart, 50% dark, the body 0.5 rad high and a rating.
    static EventRecordFixture Event(uint8_t type, int32_t kind, uint32_t body1 = kBodyMoon,
                                    uint32_t body2 = kBodyJupiter, double time = kNight + 13.0 * kHour) {
        // The default time is 13 h UT on January 21, an hour after the noon that ends the night of
        // January 20. The altitude of 0.5 rad is 28.6 degrees and appears as 29 in the expected
        // texts.
        EventRecordFixture r;
        r.type = type;
        r.body1Type = kObjectSolarSystem;
        r.body1Id = body1;
        r.body2Type = kObjectSolarSystem;
        r.body2Id = body2;
        r.time = time;
        r.subEvents = {SubEventFixture{kind, time, 2.0 * kDegToRad, 0.5, 0.5, 0x8040, 1}};
        return r;
    }
    // Replaces the file of the previous call, so a loop over cases sees just its own records. The
    // count in the head is taken from the list and keeps the two in step. A failed assertion here
    // ends this helper, not the test that called it.
    void Write(const std::vector<EventRecordFixture>& records) {
        EventHeadFixture head;
        head.kind = kEventSetPair;
        head.site.name = "Home";
        head.count = static_cast<int32_t>(records.size());
        ASSERT_TRUE(WriteEventFile("user/events/Home.bin", head, records));
    }
    // The summary of a one-record file, its result into *result.
    EventSummary Summary(const EventRecordFixture& record, int* result = nullptr, const DateRecord* date = nullptr) {
        Write({record});
        EventSummary summary;
        // Filled with a pattern instead of zeros, so that a title or date left unwritten shows up
        // as a wrong text and does not pass for an empty one.
        std::memset(&summary, 0x55, sizeof summary);
        // A date of all zeros is no night of the records, so without a date from the caller the
        // result is that of "another night": 1 or 2, or 0 for a type without a title.
        DateRecord none{};
        const int r = GetEventSummary(&head_, date ? date : &none, 0, &summary);
        if (result) *result = r;
        return summary;
    }
    // Goes through the bytes that the file would hold, so the record has the layout of the file
    // without a file being read. This relies on EventRecord having the same layout as the stored
    // record.
    static EventRecord AsRecord(const EventRecordFixture& fixture) {
        const std::string bytes = EventRecordBytes(fixture);
        EventRecord record;
        std::memcpy(&record, bytes.data(), sizeof record);
        return record;
    }
    // Apart from the kind and the site set in SetUp, the fields stay zero. Tests that need another
    // site change a copy.
    EventFileHead head_{};
};

// The result is 1 for an ordinary event and 2 for an eclipse, an occultation or a transit, when
// the night is not the one asked for. Almanac titles take the body and the text of the kind; where
// either is lacking, the other remains with its space, as in " Moon" or "Jupiter ".
TEST_F(EventTextTest, TheTitleOfEachType) {
    // Nothing in the record names the shower. The title's "Quadrantids" has to come from the
    // shower table written in SetUp, at an instant close to that shower's peak.
    EventRecordFixture shower = Event(kEventAlmanac, 100, 0, 0, JulianDayFromDate(1, 4, 2000, 12.0));
    shower.body1Type = kObjectFixedPosition;
    EventRecordFixture reversed = Event(kEventOccultation, 2, kBodyMoon, kBodySaturn);
    // With firstNamed set the second body leads the title: Moon and Saturn become "Saturn occults
    // Moon". The transit below needs it as well, since its first body is the Sun and the title
    // must read "Mercury transits Sun".
    reversed.firstNamed = 1;
    EventRecordFixture transit = Event(kEventTransit, 3, kBodySun, kBodyMercury);
    transit.firstNamed = 1;
    struct Case {
        const char* name;
        EventRecordFixture record;
        const char* title;
        int result;  // on another night
    } cases[] = {
        {"a shower peak", shower, "Quadrantids peak", 1},
        {"a planetary event", Event(kEventAlmanac, 3, kBodyJupiter), "Jupiter Opposition", 1},
        {"an appulse", Event(kEventAlmanac, 6, kBodyJupiter), "Jupiter Appulse", 1},
        {"a Moon phase", Event(kEventAlmanac, 11), "Full Moon", 1},
        {"a kind without text", Event(kEventAlmanac, 16), " Moon", 1},
        {"a negative kind", Event(kEventAlmanac, -3, kBodyJupiter), "Jupiter ", 1},
        {"a solar eclipse", Event(kEventSolarEclipse, 1), "Solar Eclipse", 2},
        {"a lunar eclipse", Event(kEventLunarEclipse, 1), "Lunar Eclipse", 2},
        {"an occultation", Event(kEventOccultation, 2, kBodyMoon, kBodySaturn), "Moon occults Saturn", 2},
        {"the second body named first", reversed, "Saturn occults Moon", 2},
        {"a transit", transit, "Mercury transits Sun", 2},
        {"a conjunction", Event(kEventConjunction, 0), "Moon and Jupiter 2.0\xB0 apart", 1},
        {"an elongation", Event(kEventMoonElongation, 2, kBodyJupiter, 0), "Io Eastern Elongation", 1},
        {"a satellite beyond its planet's", Event(kEventMoonElongation, 2, kBodyJupiter, 4), " Eastern Elongation", 1},
        {"Saturn's eighth", Event(kEventMoonElongation, 4, kBodySaturn, 7), "Iapetus Western Elongation", 1},
        {"a Galilean phenomenon", Event(kEventGalilean, 5, kBodyJupiter, 1), "Europa Shadow Transit", 1},
        {"a Galilean occultation", Event(kEventGalilean, 8, kBodyJupiter, 3), "Callisto Occulted by Jupiter", 1},
        {"a user event", Event(kEventUser, 1), "the comet at dusk", 1},
        {"a user event beyond the file's lines", Event(kEventUser, 40), "last of the three", 1},
        {"a user event of a negative line", Event(kEventUser, -1), "", 1},
        {"a type without a title", Event(9, 0), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        const EventSummary summary = Summary(c.record, &result);
        EXPECT_EQ(result, c.result);
        // A null title marks a type that gives no summary; only its result of 0 is checked.
        if (c.title) {
            EXPECT_STREQ(summary.title, c.title);
        }
    }
}

// The unit shrinks with the angle: degrees, then arcminutes below one degree, then arcseconds. One
// decimal is kept up to 10 and dropped above, so 10 degrees reads 10.0 and 15 degrees reads 15.
// Exactly one arcminute stays in the smaller unit, as 60 arcseconds.
TEST_F(EventTextTest, TheSeparationOfAConjunctionTitle) {
    const struct {
        double radians;
        const char* text;
    } cases[] = {
        {2.0 * kDegToRad, "2.0\xB0"},   {0.5 * kDegToRad, "30'"},       {30.0 * kArcsecToRad, "30\""},
        {10.0 * kDegToRad, "10.0\xB0"}, {15.0 * kDegToRad, "15\xB0"},   {5.0 * kArcminToRad, "5.0'"},
        {5.0 * kArcsecToRad, "5.0\""},  {10.0 * kArcminToRad, "10.0'"}, {kArcminToRad, "60\""},
    };
    for (const auto& c : cases) {
        EventRecordFixture r = Event(kEventConjunction, 0);
        r.subEvents[0].value1 = c.radians;
        EXPECT_EQ(std::string(Summary(r).title), std::string("Moon and Jupiter ") + c.text + " apart") << c.text;
    }
}

// Being in the night asked for adds 2 to the result: an ordinary event goes from 1 to 3, an
// eclipse from 2 to 4. The night includes its first noon but not its last, so an event at kNight +
// 0.5, noon of the 21st, belongs to the next night.
TEST_F(EventTextTest, TheNightOfTheGivenDate) {
    // The night that begins on 2000 January 20 (zone 0): from its noon to the
    // noon of the 21st.
    DateRecord date{};
    date.year = 2000;
    date.month = 1;
    date.day = 20;
    // The record's own time, 13 h on the 21st, is past the end of the night, while its second
    // sub-event at 3 h is inside. The result must be 3 and the date that of the sub-event's night,
    // so looking at the record's time alone is not enough.
    EventRecordFixture earlyContact = Event(kEventConjunction, 0, kBodyMoon, kBodyJupiter, kNight + 13.0 * kHour);
    earlyContact.subEvents.push_back(SubEventFixture{0, kNight + 3.0 * kHour});
    // The count is a field of its own in the fixture. Without this line it would not follow the
    // sub-event just added.
    earlyContact.subEventCount = 2;
    struct Case {
        const char* name;
        EventRecordFixture record;
        int result;
        const char* date;
    } cases[] = {
        {"an eclipse that night", Event(kEventLunarEclipse, 4, kBodyMoon, kBodyEarthShadow, kNight + 3.0 * kHour), 4,
         "2000 Jan 20"},
        {"an eclipse the next night", Event(kEventLunarEclipse, 4, kBodyMoon, kBodyEarthShadow, kNight + 26.0 * kHour),
         2, "2000 Jan 21"},
        {"a conjunction that evening", Event(kEventConjunction, 0, kBodyMoon, kBodyJupiter, kNight - 1.0 * kHour), 3,
         "2000 Jan 20"},
        {"a conjunction at noon after the night", Event(kEventConjunction, 0, kBodyMoon, kBodyJupiter, kNight + 0.5), 1,
         "2000 Jan 21"},
        {"a sub-event in the night before the record's time", earlyContact, 3, "2000 Jan 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        const EventSummary summary = Summary(c.record, &result, &date);
        EXPECT_EQ(result, c.result);
        EXPECT_STREQ(summary.date, c.date);
    }
}

// Three ways to find no record: an index equal to the file's count of one, a negative index, and a
// site that has no event file. Each gives the result 0.
TEST_F(EventTextTest, RecordsThatCannotBeReadHaveNoSummary) {
    Write({Event(kEventConjunction, 0)});
    EventSummary summary;
    DateRecord date{};
    EXPECT_EQ(GetEventSummary(&head_, &date, 1, &summary), 0);
    EXPECT_EQ(GetEventSummary(&head_, &date, -1, &summary), 0);
    EventFileHead other = head_;
    std::strcpy(other.site.name, "Elsewhere");
    EXPECT_EQ(GetEventSummary(&other, &date, 0, &summary), 0);
    // Without the description file a user event has an empty title.
    std::filesystem::remove(kUserEventDescriptionPath);
    // Summary() writes the set again but not the description file, so the event is read and only
    // its text is lacking.
    EXPECT_EQ(Summary(Event(kEventUser, 0)).title[0], '\0');
}

// Columns 0 and 1 are the date and the time; the cases list what follows. The return value counts
// both parts, or is 0 when the type has no columns or the sub-event index is outside the record's
// count.
TEST_F(EventTextTest, TheColumnsOfEachType) {
    EventRecordFixture shower = Event(kEventAlmanac, 100, 0, 0, JulianDayFromDate(1, 4, 2000, 12.0));
    shower.body1Type = kObjectFixedPosition;
    EventRecordFixture planet = Event(kEventAlmanac, 3, kBodyJupiter);
    planet.subEvents[0].value1 = 40.0 * kArcsecToRad;
    planet.subEvents[0].value3 = -2.5;
    // The top bit of a transit's kind is masked off: 135 less 128 is 7, "Last Contact". An
    // occultation's kind is taken whole, so there 12 + 128 finds no text and the column stays
    // empty.
    EventRecordFixture transit = Event(kEventTransit, 7 + 128, kBodySun, kBodyMercury);
    transit.firstNamed = 1;
    // A user event names just the objects it has. Types of 0 leave the description alone; the next
    // record, with a body but a second identifier of 0, gives one name.
    EventRecordFixture alone = Event(kEventUser, 2, 0, 0);
    alone.body1Type = alone.body2Type = 0;
    EventRecordFixture one = Event(kEventUser, 0, kBodyJupiter, 0);
    // Elongations name the direction of sub-event 0 on every line.
    EventRecordFixture elongation = Event(kEventMoonElongation, 1, kBodyMars, 1);
    // The kind here is 3, but the column expected on this line is the text of kind 1, that of
    // sub-event 0.
    elongation.subEvents.push_back(SubEventFixture{3, kNight + 14.0 * kHour, 2.0 * kDegToRad, 0.5, 0.5, 0x8040, 1});
    elongation.subEventCount = 2;
    // The strings are split after the degree sign because a hexadecimal escape takes in as many
    // hex digits as follow it: without the split, the zeros of the minutes would become part of
    // the character. A is the altitude, D the darkness in percent and S the separation, as they
    // come from the values of Event().
    const std::string A = "  29\xB0", D = "   50",
                      S = "+02\xB0"
                          "00'00\"";
    struct Case {
        const char* name;
        EventRecordFixture record;
        int32_t k;
        std::vector<std::string> columns;  // from column 2
        bool rated;
    } cases[] = {
        {"a shower",
         shower,
         0,
         {"Quadrantids peak", " 15h24m",
          "+49\xB0"
          "16'",
          " 110", A, D},
         true},
        {"a conjunction with the Sun",
         Event(kEventAlmanac, 2, kBodyJupiter),
         0,
         {"in Conjunction with the Sun", "Jupiter"},
         false},
        {"an opposition", planet, 0, {"Opposition", "Jupiter", "    40\"", " -2.5"}, false},
        {"a Moon phase", Event(kEventAlmanac, 9), 0, {"First Quarter Moon", A}, true},
        {"a lunar eclipse", Event(kEventLunarEclipse, 4), 0, {"First Contact", S, A, D}, true},
        {"an occultation",
         Event(kEventOccultation, 12, kBodyMoon, kBodySaturn),
         0,
         {"Entry", "Moon", "Saturn", S, A, D},
         true},
        {"an occultation's kind is not masked",
         Event(kEventOccultation, 12 + 128, kBodyMoon, kBodySaturn),
         0,
         {"", "Moon", "Saturn", S, A, D},
         true},
        {"a transit's kind is masked", transit, 0, {"Last Contact", "Mercury", "Sun", S, A, D}, true},
        {"a conjunction", Event(kEventConjunction, 128), 0, {"Closest Approach", "Moon", "Jupiter", S, A, D}, true},
        {"an elongation's second line", elongation, 1, {"Northern Elongation", "Deimos", "Mars", S, A, D}, true},
        {"a Galilean phenomenon",
         Event(kEventGalilean, 8, kBodyJupiter, 1),
         0,
         {"Occultation ingress", "Europa", "Jupiter", A, D},
         true},
        {"a user event without objects", alone, 0, {"last of the three"}, false},
        {"a user event with one object", one, 0, {"first light", "Jupiter"}, false},
        {"a user event with two", Event(kEventUser, 1), 0, {"the comet at dusk", "Moon", "Jupiter"}, false},
        {"a type without columns", Event(9, 0), 0, {}, false},
        {"a sub-event beyond the count", Event(kEventConjunction, 0), 1, {}, false},
        {"a negative sub-event", Event(kEventConjunction, 0), -1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EventRecord record = AsRecord(c.record);
        EventColumns columns;
        // The filling shows whether unused columns are really emptied: those past the count, and
        // the whole set when the count is 0.
        std::memset(columns, 'x', sizeof columns);
        // A value that no rating byte can have. Lines without a rating must leave both outputs
        // alone, so -7 has to survive there.
        int32_t score = -7, darkness = -7;
        const int count = FormatSubEventColumns(&head_, &record, c.k, columns, &score, &darkness);
        const int expected = c.columns.empty() ? 0 : static_cast<int>(c.columns.size()) + 2;
        ASSERT_EQ(count, expected);
        if (count > 0) {
            const double time = record.subEvents[c.k].time;
            char date[32], clock[32];
            // The date column is by day, not by night: the last argument is 0, so an event after
            // midnight carries the new calendar date.
            FormatEventDateTime(date, clock, &head_.site, time, 0);
            EXPECT_STREQ(columns[0], date);
            EXPECT_STREQ(columns[1], clock);
        }
        // Columns 0 and 1 were compared above when there is a line. When there is none they must
        // be empty like the others, which is why they are looked at here only for a count of 0.
        for (int i = 0; i < kEventColumnCount; ++i) {
            const std::string want = i >= 2 && i - 2 < static_cast<int>(c.columns.size()) ? c.columns[i - 2] : "";
            if (i >= 2 || count == 0) {
                EXPECT_EQ(std::string(columns[i]), want) << "column " << i;
            }
        }
        // The rating 0x8040 is split into its bytes: the low one, 0x40, goes to the score and the
        // high one, 0x80, to the darkness.
        EXPECT_EQ(score, c.rated ? 0x40 : -7);
        EXPECT_EQ(darkness, c.rated ? 0x80 : -7);
    }
}

TEST_F(EventTextTest, TheDescriptionOfASubEvent) {
    EventRecordFixture planet = Event(kEventAlmanac, 3, kBodyJupiter);
    planet.subEvents[0].value1 = 40.0 * kArcsecToRad;
    planet.subEvents[0].value3 = -2.5;
    EventRecordFixture tiny = planet;
    // At 0.4 arcseconds the diameter would round to 0, so "Diam" is left out while the magnitude
    // stays; at 40 arcseconds both are given.
    tiny.subEvents[0].value1 = 0.4 * kArcsecToRad;
    EventRecordFixture shower = Event(kEventAlmanac, 100, 0, 0, JulianDayFromDate(1, 4, 2000, 12.0));
    shower.body1Type = kObjectFixedPosition;
    const std::string S =
        "+02\xB0"
        "00'00\"";
    // The tail depends on the type. Occultations and eclipses name the contact because their title
    // does not, a solar eclipse has no darkness, and phases, appulses and planetary conjunctions
    // end with the title.
    struct Case {
        const char* name;
        EventRecordFixture record;
        const char* tail;  // after "<date> <time>  <title>"; null: none
    } cases[] = {
        {"a conjunction", Event(kEventConjunction, 0),
         ", Sep=+02\xB0"
         "00'00\", Alt=29\xB0, 50% Dark"},
        {"an occultation", Event(kEventOccultation, 4, kBodyMoon, kBodySaturn),
         ", First Contact, Sep=+02\xB0"
         "00'00\", Alt=29\xB0, 50% Dark"},
        {"an elongation", Event(kEventMoonElongation, 2, kBodyJupiter, 0),
         ", Sep=+02\xB0"
         "00'00\", Alt=29\xB0, 50% Dark"},
        {"a solar eclipse", Event(kEventSolarEclipse, 1, kBodySun, kBodyMoon),
         ", Mid-eclipse, Sep=+02\xB0"
         "00'00\", Alt=29\xB0"},
        {"an opposition", planet, ", Diam=40\", Mag=-2.5"},
        {"an opposition without a diameter", tiny, ", Mag=-2.5"},
        {"a planetary conjunction", Event(kEventAlmanac, 1, kBodyVenus), ""},
        {"a Moon phase", Event(kEventAlmanac, 13), ""},
        {"an appulse", Event(kEventAlmanac, 6, kBodyJupiter), ""},
        {"a shower", shower,
         ", Radiant: RA=15h24m Dec=+49\xB0"
         "16', ZHR=110, Alt=29\xB0, 50% Dark"},
        {"a Galilean transit", Event(kEventGalilean, 2, kBodyJupiter, 2), ", Transit ingress, Alt=29\xB0, 50% Dark"},
        {"occulted by Jupiter", Event(kEventGalilean, 7, kBodyJupiter, 2), nullptr},
        {"a user event", Event(kEventUser, 0), nullptr},
        {"a negative almanac kind", Event(kEventAlmanac, -2, kBodyJupiter), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EventSummary summary = Summary(c.record);
        const EventRecord record = AsRecord(c.record);
        char line[kEventDescriptionLineSize];
        std::memset(line, 'x', sizeof line);
        const int result = FormatSubEventDescription(&head_, &record, 0, &summary, line);
        // A sub-event without a description must still leave an empty line behind, not the
        // caller's old bytes, so the buffer filled above is checked as well as the result.
        if (!c.tail) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(line[0], '\0');
            continue;
        }
        ASSERT_EQ(result, 1);
        EventColumns columns;
        FormatSubEventColumns(&head_, &record, 0, columns, nullptr, nullptr);
        // The line shares its date and time with the columns and its title with the summary, so
        // the expected text is put together from those functions, and a change in one format must
        // reach the other. The title follows two spaces. The score and darkness pointers may be
        // null, as in the call above.
        EXPECT_EQ(std::string(line), std::string(columns[0]) + " " + columns[1] + "  " + summary.title + c.tail);
    }
    // Galilean occultations still have their columns.
    const EventRecord occulted = AsRecord(Event(kEventGalilean, 7, kBodyJupiter, 2));
    EventColumns columns;
    // The count of 7 is the date and time, then the phenomenon, the satellite, Jupiter, the
    // altitude and the darkness.
    EXPECT_EQ(FormatSubEventColumns(&head_, &occulted, 0, columns, nullptr, nullptr), 7);
    EXPECT_STREQ(columns[2], "Occulted by Jupiter");
}

TEST_F(EventTextTest, LongTitlesAndLinesAreCut) {
    // A description line of 254 characters as the user event's title.
    ASSERT_TRUE(WriteFileBytes(kUserEventDescriptionPath, std::string(400, 'd') + "\n"));
    const EventSummary summary = Summary(Event(kEventUser, 0));
    EXPECT_EQ(std::strlen(summary.title), 254u);
    // A caller's title without its NUL is read within its field.
    EventSummary full;
    std::memset(full.title, 't', sizeof full.title);
    const EventRecord record = AsRecord(Event(kEventConjunction, 0));
    // The 16 bytes beyond the stated size stand guard. The function is told no size, so it must
    // keep to kEventDescriptionLineSize by itself, and the first guard byte is checked at the end.
    char line[kEventDescriptionLineSize + 16];
    std::memset(line, 'x', sizeof line);
    ASSERT_EQ(FormatSubEventDescription(&head_, &record, 0, &full, line), 1);
    EXPECT_LT(std::strlen(line), static_cast<std::size_t>(kEventDescriptionLineSize));
    // The whole title field is used, up to its last byte, and the tail follows directly: reading
    // on past the field would put other bytes between them.
    EXPECT_NE(std::string(line).find(std::string(kEventSummaryTitleSize, 't') + ", Sep="), std::string::npos);
    EXPECT_EQ(line[kEventDescriptionLineSize], 'x');
}

// ---- Sorting ------------------------------------------------------------------

class SortTest : public UserStoreTest {
protected:
    // The path must match the site name and kind of Head(), as the sort finds the file through the
    // head while the tests read it here by name.
    static constexpr const char* kPath = "user/events/Home.bin";
    // A pair set of three records: the middle one a lunar eclipse whose
    // contacts (kind, time, separation, darkness, altitude, rating) are given.
    static void WriteSet(uint8_t type, const std::vector<SubEventFixture>& contacts) {
        EventHeadFixture head;
        head.kind = kEventSetPair;
        head.site.name = "Home";
        head.count = 3;
        std::vector<EventRecordFixture> records(3);
        for (int i = 0; i < 3; ++i) {
            records[i].type = kEventConjunction;
            records[i].time = 2451544.5 + i;
            records[i].subEvents = {SubEventFixture{0, 2451544.5 + i}};
        }
        records[1].type = type;
        records[1].body1Type = kObjectSolarSystem;
        records[1].subEventCount = static_cast<int32_t>(contacts.size());
        records[1].subEvents = contacts;
        ASSERT_TRUE(WriteEventFile(kPath, head, records));
    }
    static EventFileHead Head() {
        EventFileHead head;
        std::memset(&head, 0, sizeof head);
        head.kind = kEventSetPair;
        std::strcpy(head.site.name, "Home");
        return head;
    }
    // On a failed read the test is marked as failed and the zeroed record returned, which holds no
    // sub-events. The stream is local, so the file is closed again before a test sorts and writes.
    static EventRecord Record(int32_t index) {
        EventFileHead head = Head();
        StoreStream file = OpenEventFile(&head);
        EventRecord record;
        std::memset(&record, 0, sizeof record);
        EXPECT_TRUE(file && ReadEventRecord(file.get(), index, &record));
        return record;
    }
    // The kinds of the record's sub-events in their order.
    static std::vector<int32_t> Kinds(const EventRecord& record) {
        std::vector<int32_t> kinds;
        const int32_t count = record.subEventCount;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t kind = record.subEvents[k].kind;
            kinds.push_back(kind);
        }
        return kinds;
    }
    // Contacts of a lunar eclipse: times rising with the kind, the Moon
    // highest at the third contact, the sky darkest at the first, the best
    // rating at the last.
    static std::vector<SubEventFixture> EclipseContacts() {
        // Separation, altitude and score each put the kinds in a different order: 6 5 7 4 by
        // separation, 6 5 4 7 by altitude, 7 6 5 4 by score. Sorting by the wrong one of these
        // values is therefore seen.
        return {
            {4, 2451564.60, 0.010, 0.90, 0.30, 0x1010},
            {5, 2451564.64, 0.004, 0.60, 0.40, 0x2020},
            {6, 2451564.70, 0.002, 0.50, 0.70, 0x3030},
            {7, 2451564.75, 0.008, 0.40, 0.20, 0xF0F0},
        };
    }
};

TEST_F(SortTest, AnEclipseByEachColumn) {
    struct Case {
        int32_t column;
        std::vector<int32_t> kinds;
    } cases[] = {
        {0, {4, 5, 6, 7}},  // time
        {1, {4, 5, 6, 7}},  // time
        {2, {6, 5, 7, 4}},  // separation, smallest first
        {3, {6, 5, 4, 7}},  // altitude, the Moon highest first
        {4, {4, 5, 6, 7}},  // darkness, darkest first
        {5, {7, 6, 5, 4}},  // score, best first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Stored out of order: the last contact first.
        std::vector<SubEventFixture> contacts = EclipseContacts();
        // The stored order is now 7 5 6 4, which is none of the expected ones, so each case makes
        // the sort move something.
        std::swap(contacts[0], contacts[3]);
        WriteSet(kEventLunarEclipse, contacts);
        const std::string before = ReadFileBytes(kPath);
        EventRecord record = Record(1);
        // The column is not an argument: the sort reads it from the record itself.
        record.sortColumn = c.column;
        const EventFileHead head = Head();
        ASSERT_EQ(SortSubEvents(&head, &record, 1), 1);
        EXPECT_EQ(Kinds(record), c.kinds);
        // Written back at its index: the record as sorted, the rest as it was.
        const EventRecord stored = Record(1);
        // The comparison covers the whole record, so the chosen column must be stored along with
        // the order of the sub-events.
        EXPECT_EQ(std::memcmp(&stored, &record, sizeof record), 0);
        const std::string after = ReadFileBytes(kPath);
        ASSERT_EQ(after.size(), before.size());
        // Record 1 starts after the head and one record. The bytes before this offset and those
        // after the record's end must be the same as before the sort.
        const std::size_t at = kEventHeadSize + kEventRecordSize;
        EXPECT_EQ(after.substr(0, at), before.substr(0, at));
        EXPECT_EQ(after.substr(at + kEventRecordSize), before.substr(at + kEventRecordSize));
    }
}

// The sort columns are numbered one lower than the text columns of the same values: an occultation
// shows its separation in text column 5 and sorts by it as 4. Galilean phenomena have no
// separation, so their altitude is already 4. The score has no text column and comes after the
// darkness.
TEST_F(SortTest, TheColumnsOfContactsAndGalileanPhenomena) {
    struct Case {
        const char* name;
        uint8_t type;
        int32_t column;
        std::vector<int32_t> kinds;  // empty: any order
    } cases[] = {
        {"occultation by separation", kEventOccultation, 4, {6, 5, 7, 4}},
        {"occultation by altitude", kEventOccultation, 5, {6, 5, 4, 7}},
        {"occultation by darkness", kEventOccultation, 6, {4, 5, 6, 7}},
        {"transit by score", kEventTransit, 7, {7, 6, 5, 4}},
        {"Galilean by time", kEventGalilean, 1, {4, 5, 6, 7}},
        {"Galilean by altitude", kEventGalilean, 4, {6, 5, 4, 7}},
        {"Galilean by darkness", kEventGalilean, 5, {4, 5, 6, 7}},
        {"Galilean by score", kEventGalilean, 6, {7, 6, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SubEventFixture> contacts = EclipseContacts();
        // Stored as 4 7 6 5, which again matches none of the expected orders.
        std::swap(contacts[1], contacts[3]);
        WriteSet(c.type, contacts);
        EventRecord record = Record(1);
        record.sortColumn = c.column;
        const EventFileHead head = Head();
        ASSERT_EQ(SortSubEvents(&head, &record, 1), 1);
        EXPECT_EQ(Kinds(record), c.kinds);
    }
}

// A refusal returns 0 and must not touch the file. The set has three records, so index 3 is the
// first one past the end; a negative column and a count of 0 or less are refused as well.
TEST_F(SortTest, RecordsThatAreNotSortedLeaveTheFileAsItWas) {
    WriteSet(kEventLunarEclipse, EclipseContacts());
    const std::string before = ReadFileBytes(kPath);
    const EventFileHead head = Head();
    struct Case {
        const char* name;
        int32_t index;
        int32_t column;
        int32_t subEvents;
    } cases[] = {
        {"a negative index", -1, 3, 4}, {"the index of the file's count", 3, 3, 4},
        {"beyond the count", 40, 3, 4}, {"a negative column", 1, -1, 4},
        {"no sub-events", 1, 3, 0},     {"a negative sub-event count", 1, 3, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read afresh for each case, so that a field spoiled by one case does not carry over into
        // the next.
        EventRecord record = Record(1);
        record.sortColumn = c.column;
        record.subEventCount = c.subEvents;
        EXPECT_EQ(SortSubEvents(&head, &record, c.index), 0);
        EXPECT_EQ(ReadFileBytes(kPath), before);
    }
    EventRecord record = Record(1);
    EXPECT_EQ(SortSubEvents(&head, nullptr, 1), 0);
    EXPECT_EQ(SortSubEvents(nullptr, &record, 1), 0);
    // A sub-event count beyond 9 sorts the nine slots.
    record.subEventCount = 1000;
    record.sortColumn = 3;
    EXPECT_EQ(SortSubEvents(&head, &record, 1), 1);
}

TEST_F(SortTest, AFailedWriteLeavesTheRecordAsItWas) {
    // The three functions of the entry build the set, carry out the sort and report its result,
    // and give the state of the file.
    RunFaultTable({
        {"sort",
         [] {
             std::filesystem::create_directory("user");
             std::vector<SubEventFixture> contacts = EclipseContacts();
             // Out of order on purpose: by altitude the stored 7 5 6 4 has to become 6 5 4 7, so
             // the record to be written differs from the one in the file.
             std::swap(contacts[0], contacts[3]);
             WriteSet(kEventLunarEclipse, contacts);
         },
         [] {
             EventFileHead head = Head();
             EventRecord record;
             {
                 // The inner block closes the file before SortSubEvents opens it for writing. A
                 // failed read returns 0, the same as a sort that did not take place.
                 StoreStream file = OpenEventFile(&head);
                 if (!file || !ReadEventRecord(file.get(), 1, &record)) return 0;
             }
             record.sortColumn = 3;
             return SortSubEvents(&head, &record, 1);
         },
         [] { return WholeFileState(kPath); }},
    });
}

// ---- User objects of the event files --------------------------------------------

class EventObjectsTest : public UserStoreTest {
protected:
    // A custom set lists any number of bodies, while other kinds use exactly the first two
    // entries, so bodies must then hold at least two. A negative bodyCount means the true size;
    // another value is written as it is and may disagree with the list. The file has no event
    // records, as the objects are named in the head.
    static void WriteSet(const std::string& site, uint8_t kind,
                         const std::vector<std::pair<uint32_t, uint32_t>>& bodies, double start = 2451544.5,
                         int32_t bodyCount = -1, std::size_t cutAt = std::string::npos) {
        EventHeadFixture head;
        head.kind = kind;
        head.site.name = site;
        head.start = start;
        if (kind == kEventSetCustom) {
            head.bodies = bodies;
            head.bodyCount = bodyCount < 0 ? static_cast<int32_t>(bodies.size()) : bodyCount;
        } else {
            head.body1Type = bodies[0].first;
            head.body1Id = bodies[0].second;
            head.body2Type = bodies[1].first;
            head.body2Id = bodies[1].second;
        }
        // The "CE" in the name keeps the custom set of a site apart from its pair set, so "Home"
        // can have both at once.
        const std::string path = std::string("user/events/") + site + (kind == kEventSetCustom ? "CE" : "") + ".bin";
        ASSERT_TRUE(WriteEventFile(path, head, {}, cutAt));
    }
};

TEST_F(EventObjectsTest, TheUserObjectsOfEverySetSortedWithDuplicates) {
    WriteSet("Home", kEventSetCustom,
             {{kObjectUserDeepSky, 3}, {kObjectSolarSystem, kBodyMoon}, {kObjectUserStar, 9}, {kObjectUserComet, 2}});
    WriteSet("Home", kEventSetPair, {{kObjectUserMinorPlanet, 5}, {kObjectUserStar, 9}});
    // A negative identifier sorts before the others of its type.
    WriteSet("Field", kEventSetPair, {{kObjectUserStar, 0xFFFFFFFFu}, {kObjectStar, 4}});
    // Passed over: a start outside [0, 5000000], more than 100 bodies, a file
    // cut inside its head, a file that is not an event file.
    WriteSet("Past", kEventSetPair, {{kObjectUserStar, 70}, {kObjectUserStar, 71}}, -1.0);
    // Half a day past the limit, where "Edge" below lies exactly on it and still counts. A NaN
    // start is neither below nor above the limits, so a test that only looks for values outside
    // them would let it through.
    WriteSet("Future", kEventSetPair, {{kObjectUserStar, 72}, {kObjectUserStar, 73}}, 5000000.5);
    WriteSet("Unknown", kEventSetPair, {{kObjectUserStar, 74}, {kObjectUserStar, 75}}, kNaN);
    WriteSet("Many", kEventSetCustom, {{kObjectUserStar, 76}}, 2451544.5, 101);
    WriteSet("Cut", kEventSetPair, {{kObjectUserStar, 77}, {kObjectUserStar, 78}}, 2451544.5, -1, 1000);
    // The description file lives in the same folder as the sets, so the collection must tell it
    // from an event file.
    ASSERT_TRUE(WriteFileBytes("user/events/event_desc.txt", std::string(2000, 'x')));
    // The last start that counts, and a custom set listing its 100.
    WriteSet("Edge", kEventSetPair, {{kObjectUserComet, 1}, {kObjectNone, 0}}, 5000000.0);
    std::vector<std::pair<uint32_t, uint32_t>> hundred(100, {kObjectSolarSystem, 1});
    // Only the last of the hundred is a user object. It is found only if the list is read to its
    // very end.
    hundred[99] = {kObjectUserDeepSky, 1};
    WriteSet("Full", kEventSetCustom, hundred);

    ObjectPair* pairs = nullptr;
    const int32_t count = CollectEventUserObjects(&pairs);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (int32_t i = 0; i < count; ++i) got.emplace_back(pairs[i].objectType, pairs[i].objectId);
    // Sorted by type, then by identifier as a signed number, so 0xFFFFFFFF counts as -1 and comes
    // before 9. Star 9 appears twice because both sets of "Home" name it. The Moon, the star 4 and
    // the empty second object are not user objects and are left out.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {kObjectUserStar, 0xFFFFFFFFu}, {kObjectUserStar, 9},        {kObjectUserStar, 9},    {kObjectUserComet, 1},
        {kObjectUserComet, 2},          {kObjectUserMinorPlanet, 5}, {kObjectUserDeepSky, 1}, {kObjectUserDeepSky, 3},
    };
    EXPECT_EQ(got, expected);

    // Besides objects that are present, these try one from a set that was passed over (70), one
    // that a valid set names but that is no user object (star 4), and an absent identifier of a
    // type that is present (comet 3).
    const struct {
        uint8_t type;
        uint32_t id;
        int found;
    } lookups[] = {{kObjectUserStar, 9, 1},    {kObjectUserStar, 0xFFFFFFFFu, 1},
                   {kObjectUserDeepSky, 3, 1}, {kObjectUserStar, 70, 0},
                   {kObjectStar, 4, 0},        {kObjectUserComet, 3, 0},
                   {kObjectUserDeepSky, 1, 1}};
    for (const auto& l : lookups) {
        ObjectRecord object;
        std::memset(&object, 0, sizeof object);
        object.objectType = l.type;
        object.objectId = l.id;
        EXPECT_EQ(IsObjectInEventObjects(pairs, &object, count) != 0, l.found != 0) << int(l.type) << " " << l.id;
    }
    // The array belongs to the caller and is released with free.
    std::free(pairs);
}

TEST_F(EventObjectsTest, NoFilesNoObjects) {
    // A pointer that is neither null nor usable. It is never followed; it shows that the
    // collection sets the output to null even when it finds nothing.
    ObjectPair* pairs = reinterpret_cast<ObjectPair*>(1);
    EXPECT_EQ(CollectEventUserObjects(&pairs), 0);
    EXPECT_EQ(pairs, nullptr);
    ObjectRecord object;
    std::memset(&object, 0, sizeof object);
    EXPECT_EQ(IsObjectInEventObjects(nullptr, &object, 0), 0);

    // Appending builds the array from nothing, pair by pair.
    int32_t count = 0;
    // The array starts from the null pointer left by the collection above. Both the pointer and
    // the count go in by address, since appending changes them.
    AppendObjectPair(&pairs, 12, 4, &count);
    AppendObjectPair(&pairs, 13, 5, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(pairs[1].objectType, 13u);
    EXPECT_EQ(pairs[1].objectId, 5u);
    // The type decides before the identifier: 12 with 4 comes before 13 with 0, although 4 is
    // greater than 0.
    const ObjectPair low{12, 4}, high{13, 0};
    EXPECT_EQ(CompareObjectPairs(&low, &high), -1);
    EXPECT_EQ(CompareObjectPairs(&high, &low), 1);
    EXPECT_EQ(CompareObjectPairs(&low, &pairs[0]), 0);
    std::free(pairs);
}

}  // namespace
