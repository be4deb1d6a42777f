/*
 * Checks the finders for built-in and user-stored minor planets and comets, and the rules that
 * turn typed text into a minor planet. The name rules run first against in-memory doubles, then
 * the same table of cases runs against the user store on disk. Each test class writes its data
 * files in SetUp and keeps one time context that its tests pass to the finder by pointer. The
 * tables check which body is chosen; ExpectSmallBodyFill then checks what is written to the
 * record, with the place from the position routine as the reference. The last test takes away the
 * time or the store and expects nothing to be found.
 */
#include "finder/solar_user.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/mp_user.h"
#include "catalogs/user_positions.h"
#include "finder/place.h"
#include "platform/kernel/fileio.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/small_body_files.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

constexpr double kJ2000 = kJ2000Day;

// ---- The name rules ------------------------------------------------------------

bool BeginsWith(const std::string& name, const char* text) {
    const std::size_t n = std::strlen(text);
    // A text longer than the name is refused here, so the loop can index name up to n - 1 without
    // running past its end.
    if (n > name.size()) return false;
    // The casts to unsigned char matter because toupper is undefined for negative values, which a
    // plain char can hold.
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Minor planets known to the doubles: the built-in catalog names them by
// number; the user store holds them under identifiers of its own.
struct KnownPlanet {
    // The identifiers differ from the numbers on purpose of the checks: Eros is 22 in the store
    // and 433 in the catalog, so a finder that returned the wrong one of the two would show.
    uint32_t userId;
    int32_t number;
    std::string name;
};
// The doubles return the first entry that fits, so the order counts once two names share a
// beginning. Hungaria gives 434 an owner, which makes "434 Eros" a clash between two known bodies
// and not just an unknown number.
const std::vector<KnownPlanet> kKnown = {
    {kUserCeresId, 1, "Ceres"}, {kUserErosId, 433, "Eros"}, {kUserHungariaId, 434, "Hungaria"}};

// The place a small body's position routine gives, and its tail scale (0
// for a minor planet).
struct RoutinePlace {
    // Tests of minor planets leave tail at its default 0, and that same 0 becomes the size that
    // ExpectSmallBodyFill demands.
    double ra = 0.0, dec = 0.0, delta = 0.0, magnitude = 0.0, tail = 0.0;
};

// What a small body's finder fills from its routine's place: the catalog
// place and magnitude, 121 and 129 the tail scale and 125 0 (every size 0
// for a minor planet), second magnitude 99.9 and no place of date without a
// site; with one, the place of date and the J2000 place at the body's
// distance, byte for byte as the place functions give them. find runs the
// finder on the record with the site or without it (null).
void ExpectSmallBodyFill(uint8_t type, const RoutinePlace& p, LocationRecord* site, TimeContext* context,
                         const std::function<int32_t(LocationRecord*, ObjectRecord*)>& find) {
    ObjectRecord record = ClearedRecord(type);
    // The sizes start at 2 so that a finder which leaves them alone fails the checks below; from
    // 0, a minor planet's zero sizes would pass unwritten.
    record.majorAxis = record.minorAxis = record.displaySize = 2.0f;
    ASSERT_EQ(find(nullptr, &record), 1);
    // The unary plus hands EXPECT_EQ a copy of the value. The macro takes its arguments by
    // reference, and fields at odd offsets such as 121 are not aligned for one.
    EXPECT_EQ(+record.catalogRa, p.ra);
    EXPECT_EQ(+record.catalogDec, p.dec);
    // The routine gives a double and the record holds a float. Narrowing the expected value in the
    // same way makes an exact comparison valid.
    EXPECT_EQ(+record.magnitude, static_cast<float>(p.magnitude));
    EXPECT_EQ(+record.majorAxis, static_cast<float>(p.tail));
    EXPECT_EQ(+record.displaySize, static_cast<float>(p.tail));
    EXPECT_EQ(+record.minorAxis, 0.0f);
    EXPECT_FLOAT_EQ(record.secondMagnitude, 99.9f);
    EXPECT_EQ(+record.rightAscension, 0.0);

    // The expected record starts as a copy of the result without a site, whose fields were checked
    // above. The two place functions then add their values at distance p.delta, so any other byte
    // that the second search changes counts as a difference.
    ObjectRecord expected = record;
    ComputeApparentObjectPlace(site, context, p.delta, &expected);
    PrecessCatalogPlace(site, context, p.delta, &expected);
    // The second search reuses the filled record, so it also shows that a repeated search gives
    // the same catalog values again.
    ASSERT_EQ(find(site, &record), 1);
    // memcmp covers bytes between and after the checked fields as well. It works because both
    // records descend from the same bytes.
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

// Looks the name up first and then compares numbers: 433 with "Er" finds 433 and agrees, while 434
// with "Eros" also finds 433 and gives 0. The first lookup takes a name alone, the second a number
// with a name.
MinorPlanetNameLookups BuiltinDouble() {
    auto byName = [](const char* name) -> uint32_t {
        for (const KnownPlanet& p : kKnown)
            if (BeginsWith(p.name, name)) return static_cast<uint32_t>(p.number);
        return 0;
    };
    // byName is captured by value, because the returned lookups outlive this function's local
    // variable.
    return {byName, [byName](int32_t number, const char* name) -> uint32_t {
                const uint32_t found = byName(name);
                // The range test comes before the cast, which would turn a negative number into a
                // large unsigned one.
                return number >= 1 && found == static_cast<uint32_t>(number) ? found : 0;
            }};
}

// Works in the opposite direction to BuiltinDouble for a number with a name: the number picks the
// record, and only then is its name compared. Both lookups return the store's identifier, so 433
// with "Er" gives 22 and 434 with "Eros" stops at Hungaria and gives 0.
MinorPlanetNameLookups UserStoreDouble() {
    return {[](const char* name) -> uint32_t {
                for (const KnownPlanet& p : kKnown)
                    if (BeginsWith(p.name, name)) return p.userId;
                return 0;
            },
            // The record of the typed number must have a name that begins
            // with the typed name.
            [](int32_t number, const char* name) -> uint32_t {
                // The first record with the number settles the answer; a name that does not fit
                // ends the search, as the numbers in kKnown are unique.
                for (const KnownPlanet& p : kKnown)
                    if (p.number == number) return BeginsWith(p.name, name) ? p.userId : 0;
                return 0;
            }};
}

// Typed names and what the rules give against the built-in catalog and
// against a user store that holds kKnown (the fixture's user store does).
static_assert(kUserCeresId == 21 && kUserErosId == 22);
// 306 characters, to run the rules on text far longer than a real name. It must stand before
// kNameRuleCases, which keeps its c_str() pointer, and must stay unchanged for as long as that
// table is used.
const std::string kLongNameText = std::string(300, 'x') + " (433)";
struct NameRuleCase {
    const char* text;
    // The catalog number expected from the built-in lookups, or 0 when the rules must find
    // nothing.
    uint32_t builtin;
    // The store identifier expected for the same text. In this table it is 0 exactly where the
    // built-in number is 0.
    uint32_t user;
};
// The user column is used twice: with UserStoreDouble, and as the objectId that
// FindUserMinorPlanetObjects must give from the store on disk. A new row must therefore hold for
// the files of the user store too. The row with 99999999999 carries a number above the int32_t
// limit of 2,147,483,647 and must be refused, not wrapped to some other number.
const NameRuleCase kNameRuleCases[] = {
    {"Eros", 433, 22},
    {"eros", 433, 22},
    {"433 Eros", 433, 22},
    {"433 Er", 433, 22},
    {"433 Eros the second", 433, 22},  // "%s" reads one word
    {"434 Eros", 0, 0},                // the name gives another number
    {"(433) Eros", 433, 22},
    {"(433) E", 433, 22},
    {"(434) Eros", 0, 0},
    {"(433)", 0, 0},  // fewer than two characters after ')'
    {"Eros (433)", 433, 22},
    {"Eros (434)", 0, 0},
    {"Eri (433)", 0, 0},
    {"Eros(433)", 0, 0},  // no blank before '('
    {"(433", 0, 0},
    {"433", 0, 0},
    {"1 Ceres", 1, 21},
    {"0 Ceres", 0, 0},
    {"-433 Eros", 0, 0},
    {"99999999999 Eros", 0, 0},
    {kLongNameText.c_str(), 0, 0},
};

TEST(MinorPlanetNameRules, NameAndNumberMustAgree) {
    for (const NameRuleCase& c : kNameRuleCases) {
        // Cut to 40 characters so that the 306-character row does not flood a failure message.
        SCOPED_TRACE(std::string(c.text).substr(0, 40));
        EXPECT_EQ(FindMinorPlanetByNameRules(c.text, BuiltinDouble()), c.builtin);
        EXPECT_EQ(FindMinorPlanetByNameRules(c.text, UserStoreDouble()), c.user);
    }
    EXPECT_EQ(FindMinorPlanetByNameRules(nullptr, BuiltinDouble()), 0u);
    // Lookups that were never set must give 0 and not be called.
    EXPECT_EQ(FindMinorPlanetByNameRules("Eros", MinorPlanetNameLookups{}), 0u);
}

// ---- Built-in minor planets -------------------------------------------------------

class BuiltinMinorPlanetFinder : public FinderFolders {
protected:
    // The base class goes first because the files are written to relative paths inside the folders
    // it prepares. A failed ASSERT here makes GoogleTest skip the test body, so no test runs on
    // half-written data.
    void SetUp() override {
        FinderFolders::SetUp();
        ASSERT_TRUE(WriteFixtureMinorPlanets());
        // The date is the epoch of the element file, so the position routine reports 1 here and
        // not the -1 it gives for a later date.
        context_ = ContextAtTT(kJ2000, site_);
    }
    // The place that the catalog gives through a handle of its own.
    int Direct(int32_t number, const TimeContext& context, double* ra, double* dec, double* delta, double* mag) {
        // The handle lives for this one call and is closed before returning, so callers have
        // nothing to release.
        MinorPlanetPositionHandle* handle = OpenMinorPlanetPositionHandle();
        // The outputs that no test needs are passed as null. The result is 1 on the element epoch
        // and -1 when the elements of another epoch had to serve; ra and dec are filled in both
        // cases.
        const int result = ComputeMinorPlanetPosition(handle, &context, number, ra, dec, nullptr, delta, nullptr, mag);
        CloseMinorPlanetPositionHandle(handle);
        return result;
    }
    TimeContext context_{};
};

TEST_F(BuiltinMinorPlanetFinder, NumberFromIdNumberNameOrText) {
    // A row holds its label, the id or number, the text, the designation kind, the by-id flag, the
    // expected result and the expected identifier. A nonzero number beats the text: 1 with "Eros"
    // gives Ceres. Kind 2 takes the text as a bare number, so "(433)" fails here although the user
    // finder accepts it. Number 2 lies inside the 434 entries of the files but was given no
    // elements; 5000 lies past them.
    ExpectFinderCases(FindMinorPlanetObjects, kObjectMinorPlanet, nullptr, &context_,
                      {
                          {"by id", 433, nullptr, 1, 1, 1, 433},
                          {"by number", 1, "Eros", 1, 0, 1, 1},
                          {"name", 0, "Eros", 1, 0, 1, 433},
                          {"number and name", 0, "433 Eros", 1, 0, 1, 433},
                          {"number in parentheses first", 0, "(433) Eros", 1, 0, 1, 433},
                          {"number in parentheses after", 0, "Eros (433)", 1, 0, 1, 433},
                          {"no blank before '('", 0, "Eros(433)", 1, 0, 0, 0},
                          {"the name answers another number", 0, "1 Eros", 1, 0, 0, 0},
                          {"kind 2", 0, "433", 2, 0, 1, 433},
                          {"kind 2, number 0", 0, "0", 2, 0, 0, 0},
                          {"kind 2, negative", 0, "-4", 2, 0, 0, 0},
                          {"kind 2, no number", 0, "(433)", 2, 0, 0, 0},
                          {"unknown kind", 0, "Eros", 3, 0, 0, 0},
                          {"id 0", 0, nullptr, 1, 1, 0, 0},
                          {"id turned negative", 0x80000001u, nullptr, 1, 1, 0, 0},
                          {"no elements for the number", 2, nullptr, 1, 1, 0, 0},
                          {"beyond the data", 5000, nullptr, 1, 1, 0, 0},
                      });
}

TEST_F(BuiltinMinorPlanetFinder, PlaceOfTheCatalog) {
    RoutinePlace p;
    ASSERT_EQ(Direct(433, context_, &p.ra, &p.dec, &p.delta, &p.magnitude), 1);
    // The search is by identifier, with and without the site, so only the fill is under test and
    // no name lookup takes part.
    ExpectSmallBodyFill(kObjectMinorPlanet, p, &site_, &context_, [&](LocationRecord* site, ObjectRecord* record) {
        return FindMinorPlanetObjects(433, nullptr, site, &context_, record, 1);
    });
}

TEST_F(BuiltinMinorPlanetFinder, ClampedElementsStillPlace) {
    // Two years on, past the last element epoch: its elements are used.
    TimeContext later = ContextAtTT(kJ2000 + 730.0, site_);
    double ra, dec, delta, mag;
    // The routine's -1 marks a place from clamped elements: the date is JD 2452275.0, 730 days
    // past the last epoch kept.
    ASSERT_EQ(Direct(433, later, &ra, &dec, &delta, &mag), -1);
    ObjectRecord record = Cleared(kObjectMinorPlanet);
    // The finder must report this place as a plain 1, so its callers cannot tell from the result
    // that the elements were clamped.
    ASSERT_EQ(FindMinorPlanetObjects(0, "Eros", nullptr, &later, &record, 0), 1);
    EXPECT_EQ(+record.catalogRa, ra);
    EXPECT_EQ(+record.catalogDec, dec);
}

// The files are removed one after another and not restored, so each check runs without the earlier
// ones too. The order goes from the file that only a typed name needs to the ones that a search by
// identifier needs as well.
TEST_F(BuiltinMinorPlanetFinder, MissingTimeOrFilesFindNothing) {
    ObjectRecord record = Cleared(kObjectMinorPlanet);
    EXPECT_EQ(FindMinorPlanetObjects(433, nullptr, nullptr, nullptr, &record, 1), 0);
    EXPECT_EQ(FindMinorPlanetObjects(433, nullptr, nullptr, &context_, nullptr, 1), 0);
    // Only the name index goes here; the elements and data are still in place, so the typed name
    // is what fails.
    fs::remove("mp/mp_alpha.bin");
    EXPECT_EQ(FindMinorPlanetObjects(0, "Eros", nullptr, &context_, &record, 0), 0);
    fs::remove(FixtureElementFile());
    EXPECT_EQ(FindMinorPlanetObjects(433, nullptr, nullptr, &context_, &record, 1), 0);
    fs::remove("mp/mp_data.bin");
    EXPECT_EQ(FindMinorPlanetObjects(433, nullptr, nullptr, &context_, &record, 1), 0);
}

// ---- Built-in comets -----------------------------------------------------------------

class BuiltinCometFinder : public FinderFolders {
protected:
    void SetUp() override {
        FinderFolders::SetUp();
        ASSERT_TRUE(WriteFixtureComets());
        // This day lies 39 days before the perihelion time 2450539.5 that the comet file gives
        // Hale-Bopp, which leaves the comet a tail to check.
        context_ = ContextAtTT(kHaleBoppDay, site_);
    }
    TimeContext context_{};
};

TEST_F(BuiltinCometFinder, IndexFromIdNumberOrText) {
    // A comet's identifier is its record index from 0, so id 0 is Halley, whereas 0 names no minor
    // planet. Kind 1 reads the text as a name, 2 as a designation and 3 as a periodic number.
    // Number 1 with "Halley" and kind 3 gives record 1, Hale-Bopp: a nonzero number is an index
    // even then. The text "0" must fail although Hale-Bopp's record stores 0 as its number.
    ExpectFinderCases(FindCometObjects, kObjectComet, nullptr, &context_,
                      {
                          {"by id", 1, nullptr, 1, 1, 1, 1},
                          {"id 0", 0, nullptr, 1, 1, 1, 0},
                          {"a number is the index", 1, "Halley", 3, 0, 1, 1},
                          {"name", 0, "hale", 1, 0, 1, 1},
                          {"name of a numbered comet", 0, "Halley", 1, 0, 1, 0},
                          {"designation", 0, "1995", 2, 0, 1, 1},
                          {"periodic number", 0, "1", 3, 0, 1, 0},
                          {"periodic number 0", 0, "0", 3, 0, 0, 0},
                          {"periodic number negative", 0, "-1", 3, 0, 0, 0},
                          {"periodic number not a number", 0, "P/Halley", 3, 0, 0, 0},
                          {"no such name", 0, "Encke", 1, 0, 0, 0},
                          {"unknown kind", 0, "Halley", 4, 0, 0, 0},
                          {"null text", 0, nullptr, 1, 0, 0, 0},
                          {"past the last record", 2, nullptr, 1, 1, 0, 0},
                          {"id turned negative", 0x80000000u, nullptr, 1, 1, 0, 0},
                      });
    ObjectRecord record = Cleared(kObjectComet);
    EXPECT_EQ(FindCometObjects(1, nullptr, nullptr, nullptr, &record, 1), 0);
    // The name file stays, but a search by index still needs this one for the orbit.
    fs::remove("mp/comets.bin");
    EXPECT_EQ(FindCometObjects(1, nullptr, nullptr, &context_, &record, 1), 0);
}

TEST_F(BuiltinCometFinder, PlaceAndTailScale) {
    RoutinePlace p;
    ASSERT_EQ(ComputeCometPosition(&context_, 1, nullptr, 0, &p.ra, &p.dec, nullptr, &p.delta, nullptr, &p.magnitude,
                                   &p.tail, nullptr, nullptr, nullptr, nullptr),
              1);
    // With a tail of 0 the size checks would be those of a minor planet and would say nothing
    // about the scale.
    ASSERT_GT(p.tail, 0.0);
    ExpectSmallBodyFill(kObjectComet, p, &site_, &context_, [&](LocationRecord* site, ObjectRecord* record) {
        return FindCometObjects(1, nullptr, site, &context_, record, 1);
    });
}

// ---- User minor planets and comets --------------------------------------------------

class UserSmallBodyFinder : public FinderFolders {
protected:
    // The user store files must exist before any test opens them, because a finder that meets no
    // store creates an empty one.
    void SetUp() override {
        FinderFolders::SetUp();
        ASSERT_TRUE(WriteFixtureUserSmallBodies());
        context_ = ContextAtTT(kJ2000, site_);
    }
    // The places that the stores give.
    int MinorPlanetAt(uint32_t id, double* ra, double* dec, double* delta, double* magnitude) {
        uint32_t count = 0;
        // The routine receives only the raw pointer from get(), so store has to stay in scope
        // until the call returns.
        StoreStream store = OpenSupplementalMinorPlanetStore(&count);
        OrbitRecord work;
        return ComputeSupplementalMinorPlanetPosition(store.get(), &context_, id, nullptr, ra, dec, nullptr, delta,
                                                      nullptr, magnitude, nullptr, &work, nullptr);
    }
    // The identifier is 16 bits wide here, while the finder takes 32. The finder must therefore
    // check the range before it narrows, as the rows with 65,537 show.
    int CometAt(uint16_t id, double* ra, double* dec, double* delta, double* magnitude, double* tailScale) {
        uint32_t count = 0;
        StoreStream store = OpenSupplementalCometStore(&count);
        OrbitRecord work;
        return ComputeSupplementalCometPosition(store.get(), &context_, id, nullptr, 0, ra, dec, nullptr, delta,
                                                nullptr, magnitude, tailScale, nullptr, nullptr, nullptr, &work,
                                                nullptr);
    }
    TimeContext context_{};
};

TEST_F(UserSmallBodyFinder, MinorPlanetNameRulesAgainstTheStore) {
    for (const NameRuleCase& c : kNameRuleCases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 40));
        // A new record for each row keeps the identifier of an earlier find from passing as this
        // row's result.
        ObjectRecord record = Cleared(kObjectUserMinorPlanet);
        // Number 0 with the by-id flag off leaves the text to decide.
        EXPECT_EQ(FindUserMinorPlanetObjects(0, c.text, nullptr, &context_, &record, 0), c.user ? 1 : 0);
        if (c.user) {
            EXPECT_EQ(+record.objectId, c.user);
        }
    }
}

TEST_F(UserSmallBodyFinder, MinorPlanetIdentifierFromIdNumberOrText) {
    // Identifiers here are the store's own: number 21 gives Ceres even beside the text "Eros".
    // Kind 2 searches by catalog number instead, so "433" gives identifier 22, and the number may
    // stand in parentheses. The last row is 2,147,483,648 + 22; dropping the top bit would wrongly
    // reach Eros.
    ExpectFinderCases(FindUserMinorPlanetObjects, kObjectUserMinorPlanet, nullptr, &context_,
                      {
                          {"by id", kUserErosId, nullptr, 1, 1, 1, kUserErosId},
                          {"a number is the identifier", kUserCeresId, "Eros", 1, 0, 1, kUserCeresId},
                          {"kind 2", 0, "433", 2, 0, 1, kUserErosId},
                          {"kind 2 in parentheses", 0, "(433)", 2, 0, 1, kUserErosId},
                          {"kind 2, number 0", 0, "0", 2, 0, 0, 0},
                          {"kind 2, negative in parentheses", 0, "(-4)", 2, 0, 0, 0},
                          {"kind 2, a number that no record bears", 0, "2", 2, 0, 0, 0},
                          {"kind 2, no number", 0, "Eros", 2, 0, 0, 0},
                          {"unknown kind", 0, "Eros", 3, 0, 0, 0},
                          {"null text", 0, nullptr, 1, 0, 0, 0},
                          {"id 0", 0, nullptr, 1, 1, 0, 0},
                          {"an identifier that no record bears", kUserHungariaId + 1, nullptr, 1, 1, 0, 0},
                          {"id turned negative", 0x80000000u + kUserErosId, nullptr, 1, 1, 0, 0},
                      });
}

TEST_F(UserSmallBodyFinder, MinorPlanetPlaceOfTheStore) {
    RoutinePlace p;
    ASSERT_EQ(MinorPlanetAt(kUserErosId, &p.ra, &p.dec, &p.delta, &p.magnitude), 1);
    // Typed without a site, by identifier with one.
    ExpectSmallBodyFill(kObjectUserMinorPlanet, p, &site_, &context_, [&](LocationRecord* site, ObjectRecord* record) {
        return site ? FindUserMinorPlanetObjects(kUserErosId, nullptr, site, &context_, record, 1)
                    : FindUserMinorPlanetObjects(0, "(433) Eros", nullptr, &context_, record, 0);
    });
}

TEST_F(UserSmallBodyFinder, CometIdentifierFromIdNumberOrText) {
    // Identifiers of 65,536 and above must be refused, not cut to 16 bits: 65537 - 65536 = 1 would
    // name comet 1. This holds both with the by-id flag and for a plain number. Unnumbered comets
    // store periodic number 0, so the text "0" must not match them.
    ExpectFinderCases(FindUserCometObjects, kObjectUserComet, nullptr, &context_,
                      {
                          {"by id", kUserEnckeId, nullptr, 1, 1, 1, kUserEnckeId},
                          {"a number is the identifier", kUserHaleBoppId, "Encke", 1, 0, 1, kUserHaleBoppId},
                          {"name", 0, "Encke", 1, 0, 1, kUserEnckeId},
                          {"name prefix, case ignored", 0, "hale", 1, 0, 1, kUserHaleBoppId},
                          {"designation", 0, "1995 O1", 2, 0, 1, kUserHaleBoppId},
                          {"designation prefix", 0, "1786", 2, 0, 1, kUserEnckeId},
                          {"a name is no designation", 0, "Encke", 2, 0, 0, 0},
                          {"periodic number", 0, "2", 3, 0, 1, kUserEnckeId},
                          {"periodic number 0, which unnumbered comets bear", 0, "0", 3, 0, 0, 0},
                          {"periodic number negative", 0, "-2", 3, 0, 0, 0},
                          {"periodic number not a number", 0, "P/Encke", 3, 0, 0, 0},
                          {"a periodic number that no comet bears", 0, "29", 3, 0, 0, 0},
                          {"no such name", 0, "Halley", 1, 0, 0, 0},
                          {"unknown kind", 0, "Encke", 4, 0, 0, 0},
                          {"null text", 0, nullptr, 1, 0, 0, 0},
                          {"id 0", 0, nullptr, 1, 1, 0, 0},
                          {"an identifier that no comet bears", 2, nullptr, 1, 1, 0, 0},
                          {"id 65,537 would name comet 1", 65537, nullptr, 1, 1, 0, 0},
                          {"number 65,537 as well", 65537, nullptr, 1, 0, 0, 0},
                          {"id turned negative", 0x80000000u + kUserHaleBoppId, nullptr, 1, 1, 0, 0},
                      });
}

TEST_F(UserSmallBodyFinder, CometPlaceAndTailScale) {
    RoutinePlace p;
    ASSERT_EQ(CometAt(kUserHaleBoppId, &p.ra, &p.dec, &p.delta, &p.magnitude, &p.tail), 1);
    ASSERT_GT(p.tail, 0.0);
    ExpectSmallBodyFill(kObjectUserComet, p, &site_, &context_, [&](LocationRecord* site, ObjectRecord* record) {
        const int32_t found = site ? FindUserCometObjects(kUserHaleBoppId, nullptr, site, &context_, record, 1)
                                   : FindUserCometObjects(0, "Hale", nullptr, &context_, record, 0);
        // Checked inside the search so that both runs are covered, the one by name and the one by
        // identifier.
        EXPECT_EQ(+record->objectId, kUserHaleBoppId);
        return found;
    });
}

TEST_F(UserSmallBodyFinder, WithoutATimeOrAStoreNothingIsFound) {
    struct Finder {
        // The two finders share one signature, which lets a single loop put both through the same
        // steps.
        ObjectFinder find;
        uint8_t type;
        uint32_t id;
        const char* path;
    } finders[] = {{FindUserCometObjects, kObjectUserComet, kUserEnckeId, "user/comet.bin"},
                   {FindUserMinorPlanetObjects, kObjectUserMinorPlanet, kUserErosId, "user/mp.bin"}};
    for (const Finder& f : finders) {
        SCOPED_TRACE(f.path);
        ObjectRecord record = Cleared(f.type);
        EXPECT_EQ(f.find(f.id, nullptr, &site_, nullptr, &record, 1), 0);
        // "E" begins both Encke and Eros, so only the absent time can make this search fail.
        EXPECT_EQ(f.find(0, "E", &site_, nullptr, &record, 0), 0);
        // The cleared value -1 is still there, so neither search without a time wrote a place.
        EXPECT_EQ(+record.catalogRa, -1.0);
        EXPECT_EQ(f.find(f.id, nullptr, nullptr, &context_, nullptr, 1), 0);

        // A missing store is created empty and finds nothing.
        fs::remove(f.path);
        // This call creates the empty store as a side effect; the name search two lines on then
        // reads that new file.
        EXPECT_EQ(f.find(f.id, nullptr, nullptr, &context_, &record, 1), 0);
        EXPECT_TRUE(fs::exists(f.path));
        EXPECT_EQ(f.find(0, "E", nullptr, &context_, &record, 0), 0);

        // A store that exists but does not open finds nothing and stays.
        fs::remove(f.path);
        fs::create_directory(f.path);
        EXPECT_EQ(f.find(f.id, nullptr, nullptr, &context_, &record, 1), 0);
        // Creating a store is meant for an absent path only; whatever already stands there must
        // survive the failed open.
        EXPECT_TRUE(fs::is_directory(f.path));
    }
}

}  // namespace
