#include "finder/solar_user.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/mp_builtin.h"
#include "finder/place.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/small_body_files.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

constexpr double kJ2000 = kJ2000Day;

// ---- The name rules ------------------------------------------------------------

bool BeginsWith(const std::string& name, const char* text) {
    const std::size_t n = std::strlen(text);
    if (n > name.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Minor planets known to the doubles: the built-in catalog names them by
// number; the user store holds them under identifiers of its own.
struct KnownPlanet {
    uint32_t userId;
    int32_t number;
    std::string name;
};
const std::vector<KnownPlanet> kKnown = {{21, 1, "Ceres"}, {22, 433, "Eros"}, {23, 434, "Hungaria"}};

MinorPlanetNameLookups BuiltinDouble() {
    auto byName = [](const char* name) -> uint32_t {
        for (const KnownPlanet& p : kKnown)
            if (BeginsWith(p.name, name)) return static_cast<uint32_t>(p.number);
        return 0;
    };
    return {byName, [byName](int32_t number, const char* name) -> uint32_t {
                const uint32_t found = byName(name);
                return number >= 1 && found == static_cast<uint32_t>(number) ? found : 0;
            }};
}

MinorPlanetNameLookups UserStoreDouble() {
    return {[](const char* name) -> uint32_t {
                for (const KnownPlanet& p : kKnown)
                    if (BeginsWith(p.name, name)) return p.userId;
                return 0;
            },
            // The record of the typed number must have a name that begins
            // with the typed name.
            [](int32_t number, const char* name) -> uint32_t {
                for (const KnownPlanet& p : kKnown)
                    if (p.number == number) return BeginsWith(p.name, name) ? p.userId : 0;
                return 0;
            }};
}

TEST(MinorPlanetNameRules, NameAndNumberMustAgree) {
    const std::string longText = std::string(300, 'x') + " (433)";
    struct Case {
        const char* text;
        uint32_t builtin;
        uint32_t user;
    } cases[] = {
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
        {longText.c_str(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 40));
        EXPECT_EQ(FindMinorPlanetByNameRules(c.text, BuiltinDouble()), c.builtin);
        EXPECT_EQ(FindMinorPlanetByNameRules(c.text, UserStoreDouble()), c.user);
    }
    EXPECT_EQ(FindMinorPlanetByNameRules(nullptr, BuiltinDouble()), 0u);
    EXPECT_EQ(FindMinorPlanetByNameRules("Eros", MinorPlanetNameLookups{}), 0u);
}

// ---- Built-in minor planets -------------------------------------------------------

class BuiltinMinorPlanetFinder : public FinderFolders {
protected:
    void SetUp() override {
        FinderFolders::SetUp();
        ASSERT_TRUE(WriteFixtureMinorPlanets());
        context_ = ContextAtTT(kJ2000, site_);
    }
    // The place that the catalog gives through a handle of its own.
    int Direct(int32_t number, const TimeContext& context, double* ra, double* dec, double* delta, double* mag) {
        MinorPlanetPositionHandle* handle = OpenMinorPlanetPositionHandle();
        const int result = ComputeMinorPlanetPosition(handle, &context, number, ra, dec, nullptr, delta, nullptr, mag);
        CloseMinorPlanetPositionHandle(handle);
        return result;
    }
    TimeContext context_{};
};

TEST_F(BuiltinMinorPlanetFinder, NumberFromIdNumberNameOrText) {
    ExpectFinderCases(FindMinorPlanetObjects, kObjectMinorPlanet, nullptr, &context_, {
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
    double ra, dec, delta, mag;
    ASSERT_EQ(Direct(433, context_, &ra, &dec, &delta, &mag), 1);
    ObjectRecord record = Cleared(kObjectMinorPlanet);
    ASSERT_EQ(FindMinorPlanetObjects(433, nullptr, nullptr, &context_, &record, 1), 1);
    EXPECT_EQ(+record.catalogRa, ra);
    EXPECT_EQ(+record.catalogDec, dec);
    EXPECT_EQ(+record.magnitude, static_cast<float>(mag));
    EXPECT_FLOAT_EQ(record.secondMagnitude, 99.9f);
    EXPECT_EQ(+record.majorAxis, 0.0f);
    EXPECT_EQ(+record.displaySize, 0.0f);
    EXPECT_EQ(+record.rightAscension, 0.0);

    // With a site: the place of date with the parallax at its distance.
    ObjectRecord expected = record;
    ComputeApparentObjectPlace(&site_, &context_, delta, &expected);
    PrecessCatalogPlace(&site_, &context_, delta, &expected);
    ASSERT_EQ(FindMinorPlanetObjects(433, nullptr, &site_, &context_, &record, 1), 1);
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

TEST_F(BuiltinMinorPlanetFinder, ClampedElementsStillPlace) {
    // Two years on, past the last element epoch: its elements are used.
    TimeContext later = ContextAtTT(kJ2000 + 730.0, site_);
    double ra, dec, delta, mag;
    ASSERT_EQ(Direct(433, later, &ra, &dec, &delta, &mag), -1);
    ObjectRecord record = Cleared(kObjectMinorPlanet);
    ASSERT_EQ(FindMinorPlanetObjects(0, "Eros", nullptr, &later, &record, 0), 1);
    EXPECT_EQ(+record.catalogRa, ra);
    EXPECT_EQ(+record.catalogDec, dec);
}

TEST_F(BuiltinMinorPlanetFinder, MissingTimeOrFilesFindNothing) {
    ObjectRecord record = Cleared(kObjectMinorPlanet);
    EXPECT_EQ(FindMinorPlanetObjects(433, nullptr, nullptr, nullptr, &record, 1), 0);
    EXPECT_EQ(FindMinorPlanetObjects(433, nullptr, nullptr, &context_, nullptr, 1), 0);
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
        context_ = ContextAtTT(kHaleBoppDay, site_);
    }
    TimeContext context_{};
};

TEST_F(BuiltinCometFinder, IndexFromIdNumberOrText) {
    ExpectFinderCases(FindCometObjects, kObjectComet, nullptr, &context_, {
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
    fs::remove("mp/comets.bin");
    EXPECT_EQ(FindCometObjects(1, nullptr, nullptr, &context_, &record, 1), 0);
}

TEST_F(BuiltinCometFinder, PlaceAndTailScale) {
    double ra, dec, delta, mag, tail;
    ASSERT_EQ(ComputeCometPosition(&context_, 1, nullptr, 0, &ra, &dec, nullptr, &delta, nullptr, &mag, &tail,
                                   nullptr, nullptr, nullptr, nullptr),
              1);
    ASSERT_GT(tail, 0.0);
    ObjectRecord record = Cleared(kObjectComet);
    ASSERT_EQ(FindCometObjects(1, nullptr, nullptr, &context_, &record, 1), 1);
    EXPECT_EQ(+record.catalogRa, ra);
    EXPECT_EQ(+record.catalogDec, dec);
    EXPECT_EQ(+record.magnitude, static_cast<float>(mag));
    EXPECT_EQ(+record.majorAxis, static_cast<float>(tail));
    EXPECT_EQ(+record.displaySize, static_cast<float>(tail));
    EXPECT_EQ(+record.minorAxis, 0.0f);
    EXPECT_FLOAT_EQ(record.secondMagnitude, 99.9f);

    // With a site: the place of date with the parallax at its distance.
    ObjectRecord expected = record;
    ComputeApparentObjectPlace(&site_, &context_, delta, &expected);
    PrecessCatalogPlace(&site_, &context_, delta, &expected);
    ASSERT_EQ(FindCometObjects(1, nullptr, &site_, &context_, &record, 1), 1);
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

}  // namespace
