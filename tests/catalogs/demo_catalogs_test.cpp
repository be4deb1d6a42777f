// The committed demo catalogs read back through the readers: every record of
// every table reads, the cross tables point at records that carry the same
// designation, and known objects hold their source values field by field
// (the source lines of tools/make_catalogs.py's tables are quoted).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/timecontext.h"
#include "catalogs/clusters.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/constellations.h"
#include "catalogs/deepsky.h"
#include "catalogs/designations.h"
#include "catalogs/galaxies.h"
#include "catalogs/nebulae.h"
#include "catalogs/places.h"
#include "catalogs/planetary.h"
#include "catalogs/star_cross.h"
#include "catalogs/stars.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/demo_catalogs.h"

namespace ferrimo::test {
namespace {

// Tests here open the demo tables through the catalog readers, follow a name or catalog number to
// a record, and compare its fields with the source values. One fixture type stands behind several
// aliases, which only group the tests by subject. Larger tests walk whole tables, taking their
// loop limits from RecordCount, and use ASSERT where a failed open or read would leave later steps
// without data. Positions are in radians and are matched by their angle on the sky, usually to
// kArcsecond, since pi radians hold 180 * 3600 = 648000 arcseconds.
constexpr double kArcsecond = kPi / 648000.0;

// An hour of right ascension is 15 degrees, so Albireo's 19.5120 h becomes 292.68 degrees, or
// about 5.108 radians.
double Hours(double h) { return h * 15.0 * kPi / 180.0; }
double Degrees(double d) { return d * kPi / 180.0; }

// Takes the angle from the spherical law of cosines, so a right ascension difference counts for
// less near the poles and a wrap at 2 pi does no harm. Near zero the arc cosine loses digits: a
// rounding step of 1e-16 in c moves the result by about 1.5e-8 radians, which is still some 300
// times smaller than kArcsecond.
double Separation(double ra1, double dec1, double ra2, double dec2) {
    const double c = std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
    // Rounding can push c just past 1 for two equal positions; without the clamp acos would give
    // NaN and the comparison with kArcsecond would fail.
    return std::acos(std::fmin(1.0, std::fmax(-1.0, c)));
}

using DemoStars = DemoCatalogs;

// BSC: 27.9597 19.5120  3.08 "  6Bet1Cyg" 7417 183912  87301; the name
// Albireo of the star file of kstars-data.
TEST_F(DemoStars, AlbireoThroughEveryCrossTable) {
    // Record number of the star, found by name. The cross tables below must each lead back to this
    // same number.
    uint32_t star = 0;
    ASSERT_GE(FindStarByCommonName("Albireo", &star), 0);
    UniqueFile stars(OpenStarTable());
    ASSERT_TRUE(stars);
    StarEntry entry{};
    ASSERT_EQ(ReadStarRecord(stars.get(), static_cast<int32_t>(star), &entry, kFieldAll), 1);
    EXPECT_EQ(entry.hr, 7417u);
    EXPECT_EQ(entry.hd, 183912u);
    EXPECT_EQ(entry.sao, 87301u);
    EXPECT_NEAR(entry.magnitude, 3.08, 1e-9);
    EXPECT_LT(Separation(entry.ra, entry.dec, Hours(19.5120), Degrees(27.9597)), kArcsecond);
    EXPECT_STREQ(entry.designation, "Albireo");
    char text[40];
    // Both texts come from the one packed word: the Bayer formatter picks out the letter and its
    // index 1, the Flamsteed formatter the number 6, and both take the constellation from it.
    ASSERT_EQ(FormatBayerDesignation(text, entry.bayerFlamsteed), 1);
    EXPECT_STREQ(text, "Beta 1 Cyg");
    ASSERT_EQ(FormatFlamsteedDesignation(text, entry.bayerFlamsteed), 1);
    EXPECT_STREQ(text, "6 Cyg");
    // No Durchmusterung designation: zone code 180, nothing to format.
    EXPECT_EQ(entry.bd.number, 0u);
    EXPECT_EQ(entry.bdZone, 0u);

    UniqueFile hr(OpenHrTable()), sao(OpenSaoTable()), hd(OpenHdTable()), bayer(OpenBayerTable()),
        flamsteed(OpenFlamsteedTable());
    // The HR and SAO lookups return the star number itself. The HD, Bayer and Flamsteed lookups
    // below instead return how many stars they found and put the numbers into an array.
    EXPECT_EQ(LookupHrNumber(hr.get(), 7417), star);
    EXPECT_EQ(LookupSaoNumber(sao.get(), 87301), star);
    uint32_t two[2] = {0, 0};
    EXPECT_EQ(LookupHdNumber(hd.get(), 183912, two), 1);
    EXPECT_EQ(two[0], star);
    const int cyg = FindConstellationByAbbrev("Cyg");
    // At least one match is asked for, not exactly one, so a designation shared by several stars
    // passes as long as Albireo comes first.
    EXPECT_GE(LookupBayerDesignation(bayer.get(), 1, 1, cyg, two), 1);
    EXPECT_EQ(two[0], star);
    EXPECT_GE(LookupFlamsteedNumber(flamsteed.get(), 6, cyg, two), 1);
    EXPECT_EQ(two[0], star);
    // Its boundary holds it.
    EXPECT_EQ(FindConstellation(entry.ra, entry.dec, 0.0), cyg);
}

// Every star reads; the brightest is Sirius (BSC: -16.7161 6.7525 -1.46, HR
// 2491), and the HR table gives every star back from its own HR number.
TEST_F(DemoStars, EveryStarReadsAndSiriusIsTheBrightest) {
    const uint64_t count = RecordCount("cat1", "stars.bin", kStarRecordSize);
    ASSERT_GT(count, 9000u);
    UniqueFile stars(OpenStarTable()), hr(OpenHrTable());
    ASSERT_TRUE(stars && hr);
    StarEntry brightest{};
    // Starts fainter than the catalog's stars, so the first record read replaces it and
    // brightestNumber gets a valid number.
    brightest.magnitude = 99.0;
    uint32_t brightestNumber = 0, lastHr = 0;
    for (uint32_t n = 1; n <= count; ++n) {
        StarEntry entry{};
        // Star numbers begin at 1. Names are not compared in this loop, so the display designation
        // is left out of the fields asked for.
        ASSERT_EQ(ReadStarRecord(stars.get(), static_cast<int32_t>(n), &entry, kFieldAll & ~kFieldDisplayDesignation),
                  1)
            << n;
        // The strict comparison, starting from 0, also demands that HR numbers are nonzero and not
        // repeated. Without that, the reverse lookup below could not give back each star's own
        // number.
        EXPECT_GT(entry.hr, lastHr) << "stars in HR order, star " << n;
        lastHr = entry.hr;
        EXPECT_EQ(LookupHrNumber(hr.get(), static_cast<int32_t>(entry.hr)), n);
        if (entry.magnitude < brightest.magnitude) {
            brightest = entry;
            brightestNumber = n;
        }
    }
    StarEntry entry{};
    // One number past the last record must give 0, which also confirms that count matches the end
    // of the file as the reader sees it.
    EXPECT_EQ(ReadStarRecord(stars.get(), static_cast<int32_t>(count + 1), &entry, kFieldAll), 0);
    // Reads the brightest star a second time, now with all fields, because the copy kept by the
    // loop was read without its display designation.
    ASSERT_EQ(ReadStarRecord(stars.get(), static_cast<int32_t>(brightestNumber), &brightest, kFieldAll), 1);
    EXPECT_EQ(brightest.hr, 2491u);
    EXPECT_NEAR(brightest.magnitude, -1.46, 1e-9);
    EXPECT_STREQ(brightest.designation, "Sirius");
    EXPECT_LT(Separation(brightest.ra, brightest.dec, Hours(6.7525), Degrees(-16.7161)), kArcsecond);
}

// Each name of the name index leads to a star whose own name record is that
// name, and the index is in name order without case.
TEST_F(DemoStars, EveryStarNameLeadsToItsStar) {
    const uint64_t count = RecordCount("cat0", "csn_alp.bin", 36);
    ASSERT_GT(count, 200u);
    UniqueFile index(OpenStarNameIndex()), stars(OpenStarTable());
    ASSERT_TRUE(index && stars);
    std::string previous;
    for (uint64_t i = 0; i < count; ++i) {
        char name[40] = {};
        uint32_t star = 0;
        // Index entries count from 0 and a successful read returns the entry's index plus one, so
        // entry 0 gives 1 and stays distinct from a result of 0.
        ASSERT_EQ(ReadStarNameEntry(index.get(), static_cast<int32_t>(i), name, &star), static_cast<int32_t>(i + 1));
        std::string upper(name);
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold for bytes above 127.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Equal neighbours are allowed. The empty string in previous sorts before any name, so the
        // first entry passes.
        EXPECT_LE(previous, upper);
        previous = upper;
        StarEntry entry{};
        ASSERT_EQ(ReadStarRecord(stars.get(), static_cast<int32_t>(star), &entry, kFieldAll), 1);
        EXPECT_STREQ(entry.designation, name);
    }
}

using DemoConstellations = DemoCatalogs;

// Every star whose designation names a constellation lies inside that
// constellation's boundary (Serpens has two parts), tested through the
// rectangles and the precession of FindConstellation.
TEST_F(DemoConstellations, StarsLieInTheConstellationOfTheirDesignation) {
    const uint64_t count = RecordCount("cat1", "stars.bin", kStarRecordSize);
    UniqueFile stars(OpenStarTable());
    ASSERT_TRUE(stars);
    int checked = 0;
    for (uint32_t n = 1; n <= count; ++n) {
        StarEntry entry{};
        ASSERT_EQ(ReadStarRecord(stars.get(), static_cast<int32_t>(n), &entry, kFieldAll & ~kFieldDisplayDesignation),
                  1);
        const BayerFlamsteedFields fields = UnpackBayerFlamsteed(entry.bayerFlamsteed);
        // A zero word means the star has neither a Bayer nor a Flamsteed designation, so there is
        // no constellation to compare and the star is not counted.
        if (entry.bayerFlamsteed == 0) continue;
        const int part = FindConstellation(entry.ra, entry.dec, 0.0);
        // A position yields a part, while a designation names a whole constellation. Serpens has
        // two parts, so the part must be turned into an id first; otherwise a star in Serpens
        // Cauda, part 76, would be compared under the wrong number.
        const int id = ConstellationIdFromPart(part);
        ++checked;
        EXPECT_EQ(id, fields.constellation) << "HR " << entry.hr;
    }
    // Keeps the test from passing with nothing compared, as it would if the designation words all
    // read as zero.
    EXPECT_GT(checked, 3000);
}

// Names, label places and bounds of every part; the bounds hold the label
// (J2000), and the rectangles of every part fit the scans' 25.
TEST_F(DemoConstellations, NamesBoundsAndRectanglesOfEveryPart) {
    UniqueFile names(OpenConstellationNameTable()), bounds(OpenConstellationBoundsTable()),
        rects(OpenConstellationRectTable());
    ASSERT_TRUE(names && bounds && rects);
    for (int p = 0; p < kConstellationPartCount; ++p) {
        SCOPED_TRACE(p);
        char name[kConstellationNameSize] = {};
        double labelRa = 0, labelDec = 0, box[4] = {};
        // Parts count from 0 and both readers return the part plus one on success, so part 0 gives
        // 1.
        ASSERT_EQ(ReadConstellationName(names.get(), static_cast<uint32_t>(p), name, &labelRa, &labelDec), p + 1);
        EXPECT_GT(std::strlen(name), 2u);
        ASSERT_EQ(ReadConstellationBounds(bounds.get(), static_cast<uint32_t>(p), box), p + 1);
        // Slots 2 and 3 of the box are the lower and upper declination; the label must lie between
        // them, ends included.
        EXPECT_LE(box[2], labelDec);
        EXPECT_LE(labelDec, box[3]);
        ConstellationRect list[25];
        // The last argument is the capacity of list. A part without a rectangle could not be found
        // from any position, so at least one is required.
        const int count = ReadConstellationRects(rects.get(), static_cast<uint32_t>(p), list, 25);
        EXPECT_GE(count, 1);
        // The label lies in the part's own area, but for Serpens Cauda's,
        // which the source puts just across the border in Ophiuchus.
        EXPECT_EQ(FindConstellation(labelRa, labelDec, 0.0), p == 76 ? 58 : p) << name;
    }
    EXPECT_EQ(FindConstellationByName("Cygnus"), FindConstellationByAbbrev("Cyg"));
    // Lookup by name gives a part, and Serpens Cauda takes a place of its own at 76. Parts after
    // it therefore stand one above their constellation ids, which explains the + 1 for Ursa Minor
    // below; Cygnus and Octans come before it and need no shift.
    EXPECT_EQ(FindConstellationByName("Serpens Cauda"), 76);
    // The poles belong to Ursa Minor and Octans.
    EXPECT_EQ(FindConstellation(1.0, kPi / 2 - 1e-9, 0.0), FindConstellationByAbbrev("UMi") + 1);
    // The point lies 1e-9 radians from the pole, where right ascension hardly matters, so 4.0 is
    // as good as any other value.
    EXPECT_EQ(FindConstellation(4.0, -kPi / 2 + 1e-9, 0.0), FindConstellationByAbbrev("Oct"));
}

using DemoDeepSky = DemoCatalogs;

// OpenNGC: M 31 = NGC 224, galaxy, J2000 10.684791666666664 +41.26905555555555
// (degrees), magnitude 4.36, axes 177.83' x 69.66', "Andromeda Galaxy, PGC
// 2557, UGC 454, NGC 224".
TEST_F(DemoDeepSky, AndromedaGalaxyThroughMessierAndNgc) {
    UniqueFile m(OpenMessierTable()), ngc(OpenNgcTable()), gal(OpenGalaxyTable()), ugc(OpenUgcTable());
    ASSERT_TRUE(m && ngc && gal && ugc);
    uint32_t crossClass = 0, number = 0;
    ASSERT_EQ(ReadMessierEntry(m.get(), 31, &crossClass, &number), 1);
    EXPECT_EQ(crossClass, 4u);
    uint32_t classes[2] = {}, numbers[2] = {};
    // Slot 0 is the entry without a letter. A result of 1 means a single object; two galaxies
    // under the one number would give 2 and fill both array places.
    ASSERT_EQ(ReadNgcEntry(ngc.get(), 224, 0, classes, numbers), 1);
    EXPECT_EQ(classes[0], 4u);
    // The Messier and NGC tables must agree on the same galaxy record, not merely on two records
    // that look alike.
    EXPECT_EQ(numbers[0], number);
    GalaxyEntry entry{};
    ASSERT_EQ(ReadGalaxyRecord(gal.get(), static_cast<int32_t>(number), &entry, kFieldAll), 1);
    EXPECT_EQ(entry.ngc, 224);
    EXPECT_EQ(entry.ngcLetter, 0);
    EXPECT_EQ(entry.messier, 31);
    EXPECT_EQ(entry.pgc, 2557u);
    EXPECT_EQ(entry.ugc, 454);
    EXPECT_NEAR(entry.magnitude, 4.4, 1e-9);  // tenths
    // The axes are held to 1/62 of an arcminute, about one arcsecond: 177.82 would pass for
    // 177.83, while 177.80 would not.
    EXPECT_NEAR(entry.majorAxis, 177.83, 1.0 / 62);
    EXPECT_NEAR(entry.minorAxis, 69.66, 1.0 / 62);
    EXPECT_LT(Separation(entry.ra, entry.dec, Degrees(10.684791666666664), Degrees(41.26905555555555)), kArcsecond);
    EXPECT_STREQ(entry.designation, "Andromeda Galaxy");
    uint32_t found[10] = {};
    ASSERT_EQ(LookupUgcNumber(ugc.get(), GalaxyCatalogNumber{454, 0}, found), 1);
    EXPECT_EQ(found[0], number);
    // The beginning of a name is enough to find the object. This call overwrites number, so the
    // next check compares with found[0], which still holds the record number reached through the
    // UGC table.
    EXPECT_EQ(FindObjectByCommonName("Andromeda G", &crossClass, &number), 1);
    EXPECT_EQ(number, found[0]);
}

// OpenNGC: NGC 7000, bright nebula, 314.82141666666666 +44.528777777777776,
// magnitude 4.0, 120' x 30', "North America Nebula".
TEST_F(DemoDeepSky, NorthAmericaNebula) {
    UniqueFile ngc(OpenNgcTable()), neb(OpenDiffuseNebulaTable());
    uint32_t classes[2] = {}, numbers[2] = {};
    ASSERT_EQ(ReadNgcEntry(ngc.get(), 7000, 0, classes, numbers), 1);
    // Class 2 is the diffuse nebula, which decides that numbers[0] is a record number in that
    // table and not in another.
    EXPECT_EQ(classes[0], 2u);
    DiffuseNebulaEntry entry{};
    ASSERT_EQ(ReadDiffuseNebulaRecord(neb.get(), static_cast<int32_t>(numbers[0]), &entry, kFieldAll), 1);
    EXPECT_EQ(entry.ngc[0], 7000u);
    EXPECT_NEAR(entry.magnitude, 4.0, 1e-9);
    EXPECT_NEAR(entry.size, 120.0, 1e-9);
    EXPECT_LT(Separation(entry.ra, entry.dec, Degrees(314.82141666666666), Degrees(44.528777777777776)), kArcsecond);
    EXPECT_STREQ(entry.designation, "North America Nebula");
}

// Every Messier, NGC and IC entry leads to a record that reads and carries
// that designation (or has it among its others), of every kind of table.
TEST_F(DemoDeepSky, EveryCrossEntryLeadsToItsObject) {
    UniqueFile m(OpenMessierTable()), ngc(OpenNgcTable()), ic(OpenIcTable()), gal(OpenGalaxyTable()),
        oc(OpenOpenClusterTable()), glob(OpenGlobularClusterTable()), neb(OpenDiffuseNebulaTable()),
        pln(OpenPlanetaryNebulaTable());
    ASSERT_TRUE(m && ngc && ic && gal && oc && glob && neb && pln);
    // The Messier and NGC numbers of the object of a class and number.
    struct Numbers {
        // Zero stands for no Messier number. The Messier loop starts at 1, so an object without
        // one cannot match by accident.
        uint32_t messier = 0;
        std::vector<uint32_t> ngc;
    };
    // Picks the table by cross class, reads the record and copies its Messier and NGC numbers to
    // out. It returns false when the record does not read or the class has no case, and the
    // callers treat that as a failed check.
    auto read = [&](uint32_t crossClass, uint32_t number, Numbers* out) {
        switch (crossClass) {
            case 0: {
                OpenClusterEntry e{};
                if (!ReadOpenClusterRecord(oc.get(), static_cast<int32_t>(number), &e, kFieldAll)) return false;
                for (int i = 0; i < 5; ++i) {
                    // An open cluster keeps its designations as five pairs of catalog code and
                    // number, where code 54 is Messier and code 0 is NGC.
                    if (e.catalog[i] == 54) out->messier = e.number[i];
                    // An empty pair also has catalog code 0, so the number must be nonzero as
                    // well; a pair of 0 and 0 is left out of the list.
                    if (e.catalog[i] == 0 && e.number[i]) out->ngc.push_back(e.number[i]);
                }
                return true;
            }
            case 1: {
                GlobularClusterEntry e{};
                if (!ReadGlobularClusterRecord(glob.get(), static_cast<int32_t>(number), &e, kFieldAll)) return false;
                out->messier = e.messier;
                out->ngc.push_back(e.ngc);
                return true;
            }
            case 2: {
                DiffuseNebulaEntry e{};
                if (!ReadDiffuseNebulaRecord(neb.get(), static_cast<int32_t>(number), &e, kFieldAll)) return false;
                out->messier = e.messier;
                // Either number may be 0 for none. It can stay in the list because the NGC loop
                // compares from 1 upward.
                out->ngc = {e.ngc[0], e.ngc[1]};
                return true;
            }
            case 3: {
                PlanetaryNebulaEntry e{};
                if (!ReadPlanetaryNebulaRecord(pln.get(), static_cast<int32_t>(number), &e, kFieldAll)) return false;
                out->messier = e.messier;
                out->ngc.push_back(e.ngc);
                return true;
            }
            case 4: {
                GalaxyEntry e{};
                if (!ReadGalaxyRecord(gal.get(), static_cast<int32_t>(number), &e, kFieldAll)) return false;
                out->messier = e.messier;
                out->ngc.push_back(e.ngc);
                return true;
            }
            // Dark nebulae, class 7, have no case here, so a cross entry of that class would fail
            // the check that called read.
            default: return false;
        }
    };
    int messier = 0;
    for (int n = 1; n <= 110; ++n) {
        uint32_t crossClass = 0, number = 0;
        // Messier numbers without an entry are passed over here; the minimum of 105 after the loop
        // limits how many may be absent.
        if (!ReadMessierEntry(m.get(), n, &crossClass, &number)) continue;
        ++messier;
        Numbers numbers;
        ASSERT_TRUE(read(crossClass, number, &numbers)) << "M " << n;
        EXPECT_EQ(numbers.messier, static_cast<uint32_t>(n));
    }
    EXPECT_GE(messier, 105);
    int ngcObjects = 0;
    const uint64_t ngcCount = RecordCount("cat1", "ngc.bin", sizeof(NgcRecord));
    for (uint32_t n = 1; n <= ngcCount; ++n) {
        uint32_t classes[2] = {}, numbers[2] = {};
        // Looks at slot 0 only. Empty numbers, which give 0, and numbers shared by two galaxies,
        // which give 2, are both passed over.
        if (ReadNgcEntry(ngc.get(), static_cast<int32_t>(n), 0, classes, numbers) != 1) continue;
        ++ngcObjects;
        Numbers found;
        ASSERT_TRUE(read(classes[0], numbers[0], &found)) << "NGC " << n;
        bool listed = false;
        for (uint32_t v : found.ngc) listed = listed || v == n;
        // A cluster or nebula keeps its first NGC numbers, a galaxy its first.
        if (!listed) {
            // A record has room for only so many NGC numbers, so one object known under several
            // may not list n. That is accepted for galaxies and open clusters; a globular cluster,
            // a diffuse nebula or a planetary nebula must list it.
            EXPECT_TRUE(classes[0] == 4 || classes[0] == 0) << "NGC " << n;
        }
    }
    EXPECT_GT(ngcObjects, 7000);
    const uint64_t icCount = RecordCount("cat1", "ic.bin", sizeof(IcRecord));
    int icObjects = 0;
    for (uint32_t n = 1; n <= icCount; ++n) {
        // An IC record has three slots, and each may hold an object of its own.
        for (int k = 0; k < 3; ++k) {
            uint32_t crossClass = 0, number = 0;
            const int r = ReadIcEntry(ic.get(), static_cast<int32_t>(n), k, &crossClass, &number);
            // A result of -1 means a cut or absent record, which cannot occur for numbers up to
            // icCount. An empty slot gives 0 and is passed over on the next line.
            ASSERT_GE(r, 0);
            if (r != 1) continue;
            ++icObjects;
            Numbers found;
            // For IC entries the check ends once the record reads; the numbers collected in found
            // are not compared.
            EXPECT_TRUE(read(crossClass, number, &found)) << "IC " << n;
        }
    }
    EXPECT_GT(icObjects, 4000);
}

using DemoPlaces = DemoCatalogs;

// citydb: Denver, Colorado, USA, 39 44' 57" -104 59' 20", zone -7, rule US.
// The tree is nine groups of countries, then countries, then provinces.
TEST_F(DemoPlaces, TreeLeadsToEveryPlaceAndDenver) {
    // The deleter closes the place files even when an ASSERT leaves the test early.
    std::unique_ptr<PlacesHandle, decltype(&ClosePlacesFiles)> places(OpenPlacesFiles(), &ClosePlacesFiles);
    ASSERT_TRUE(places);
    const uint64_t count = RecordCount("cat2", "places03.bin", sizeof(PlaceRecord));
    EXPECT_EQ(RecordCount("cat2", "places00.bin", sizeof(PlaceGroupRecord)), 9u);
    // Counts the visits to each place, so the end of the test can tell a place outside the tree,
    // 0, from one that two groups claim, 2.
    std::vector<int> reached(count, 0);
    bool denver = false;
    // Walks a group's children; places are counted and Denver checked.
    auto walk = [&](auto&& self, const PlaceGroupRecord& group) -> void {
        const int16_t first = group.firstChild, end = group.endChild;
        // Children are the half-open range from first to end, so equal values mean an empty group.
        // A failing ASSERT returns from this call of the lambda only, and it needs the lambda to
        // return void.
        ASSERT_LE(first, end);
        // Stops at the end of the field, so a name that fills it without a NUL is still read
        // within bounds.
        const std::string region(group.name, strnlen(group.name, sizeof group.name));
        for (int16_t i = first; i < end; ++i) {
            // File 3 holds the places and ends the descent; lower file numbers hold further
            // groups, read with the same record type.
            if (group.childFile >= 3) {
                PlaceRecord place{};
                ASSERT_EQ(ReadPlaceRecord(places.get(), i, &place), 1);
                // Must come before the next line, where i indexes reached.
                ASSERT_LT(static_cast<uint64_t>(i), count);
                ++reached[static_cast<std::size_t>(i)];
                double longitude = 0, latitude = 0, offset = 0;
                int zoneCode = 0;
                char name[80] = {};
                // The group's name goes in as the region and becomes part of the decoded name,
                // which is why Denver is looked for as "Denver Colorado".
                ASSERT_EQ(DecodePlaceRecord(&place, region.c_str(), &longitude, &latitude, &zoneCode, &offset, name,
                                            sizeof name),
                          1);
                if (std::strcmp(name, "Denver Colorado") == 0) {
                    denver = true;
                    // The tolerance of 0.005 degrees is 18 arcseconds. The source latitude works
                    // out to about 39.7492 degrees and the longitude to about 104.9889.
                    EXPECT_NEAR(latitude, 39.0 + 44.0 / 60 + 57.0 / 3600, 0.005);
                    EXPECT_NEAR(longitude, 104.0 + 59.0 / 60 + 20.0 / 3600, 0.005);  // west positive
                    EXPECT_EQ(offset, -7.0);
                    EXPECT_EQ(zoneCode, 3);  // MST
                }
            } else {
                PlaceGroupRecord child{};
                ASSERT_EQ(ReadPlaceGroupRecord(places.get(), group.childFile, i, &child), 1);
                // A lambda has no name for itself inside its own body, so it is handed along as
                // the first argument.
                self(self, child);
            }
        }
    };
    for (int top = 0; top < 9; ++top) {
        PlaceGroupRecord group{};
        ASSERT_EQ(ReadPlaceGroupRecord(places.get(), 0, top, &group), 1);
        EXPECT_EQ(group.childFile, 1);
        walk(walk, group);
    }
    EXPECT_TRUE(denver);
    // Exactly one visit each: the ranges of the groups must cover the place file without gaps or
    // overlaps.
    for (std::size_t i = 0; i < reached.size(); ++i) EXPECT_EQ(reached[i], 1) << "place " << i;
}

using DemoSmallBodies = DemoCatalogs;

// comets.dat: "1P/Halley", epoch MJD 49400, q 0.585978111516909, e
// 0.967142908462304, i 162.262690579161, w 111.3324851045177, om
// 58.42008097656843, tp 2446467.395317050925, M1 5.5.
TEST_F(DemoSmallBodies, HalleyWithTheElementsOfItsSourceLine) {
    const int32_t index = FindCometByNumber(1);
    // Comet indexes count from 0, so comet number 1 is at index 0, and reading it returns 1.
    ASSERT_EQ(index, 0);
    UniqueFile comets(OpenCometFile());
    CometRecord record{};
    ASSERT_EQ(ReadCometRecord(comets.get(), index, &record), index + 1);
    char text[64] = {};
    uint32_t number = 0;
    ASSERT_GT(ReadCometNumber(comets.get(), index, &number, text, sizeof text), 0);
    EXPECT_STREQ(text, "1P/Halley");
    const float q = record.perihelionDistance, e = record.eccentricity, i = record.inclination,
                w = record.argPerihelion, node = record.ascendingNode, g = record.magnitudeG;
    const double t = record.perihelionTime, epoch = record.epoch;
    EXPECT_FLOAT_EQ(q, 0.585978111516909f);
    EXPECT_FLOAT_EQ(e, 0.967142908462304f);
    // Source angles are in degrees and the record holds radians as float. The conversion is done
    // in double and narrowed once, to stay within the few units of the last place that
    // EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ(i, static_cast<float>(Degrees(162.262690579161)));
    EXPECT_FLOAT_EQ(w, static_cast<float>(Degrees(111.3324851045177)));
    EXPECT_FLOAT_EQ(node, static_cast<float>(Degrees(58.42008097656843)));
    // Times are Julian centuries from J2000, JD 2451545.0, so this perihelion is about -0.139017.
    // The tolerance of 1e-12 century is roughly 3 milliseconds.
    EXPECT_NEAR(t, (2446467.395317050925 - 2451545.0) / 36525.0, 1e-12);
    // A modified Julian date becomes a Julian date by adding 2400000.5: 49400 gives 2449400.5,
    // which is 2144.5 days before J2000, or about -0.058713 century.
    EXPECT_NEAR(epoch, (49400 + 2400000.5 - 2451545.0) / 36525.0, 1e-12);
    EXPECT_FLOAT_EQ(g, 5.5f);
    EXPECT_EQ(FindCometByName("Halley"), index);
    // Any index from 1 up will do: the comet must be found, and it must not be Halley's record at
    // 0.
    EXPECT_GE(FindCometByName("Encke"), 1);
    // Every comet reads, numbered and in number order.
    const uint64_t count = RecordCount("mp", "comets.bin", sizeof(CometRecord));
    uint32_t last = 0;
    for (uint64_t k = 0; k < count; ++k) {
        ASSERT_EQ(ReadCometRecord(comets.get(), static_cast<int32_t>(k), &record), static_cast<int32_t>(k + 1));
        const uint32_t n = record.number;
        // A strict rise from 0 rules out both repeated numbers and comets without a number.
        EXPECT_GT(n, last);
        last = n;
    }
}

// asteroids.dat: "1 Ceres (A801 AA)", H 3.33, G 0.12, q 2.549063861972717,
// a 2.766619044655007; its place computes for any date from the one element
// file, at a distance from the Sun between perihelion and aphelion.
TEST_F(DemoSmallBodies, CeresByNameWithItsPlace) {
    EXPECT_EQ(FindMinorPlanetNumberByName("Ceres"), 1u);
    // The beginning of the name in lower case is enough to reach Pallas, number 2.
    EXPECT_EQ(FindMinorPlanetNumberByName("pall"), 2u);
    UniqueFile data(OpenMinorPlanetDataFile());
    MinorPlanetDataRecord record{};
    ASSERT_EQ(ReadMinorPlanetData(data.get(), 1, &record), 1);
    const float h = record.absoluteMagnitude, g = record.slope, q = record.perihelionDistance, a = record.semiMajorAxis;
    EXPECT_FLOAT_EQ(h, 3.33f);
    EXPECT_FLOAT_EQ(g, 0.12f);
    EXPECT_FLOAT_EQ(q, 2.549063861972717f);
    EXPECT_FLOAT_EQ(a, 2.766619044655007f);
    std::unique_ptr<MinorPlanetPositionHandle, decltype(&CloseMinorPlanetPositionHandle)> handle(
        OpenMinorPlanetPositionHandle(), &CloseMinorPlanetPositionHandle);
    ASSERT_TRUE(handle);
    // Two dates 510 days apart put Ceres at different points of its orbit, both computed from the
    // same stored elements.
    for (double jd : {2459800.5, 2460310.5}) {
        TimeContext context = ContextAtTT(jd, GeocentricSite());
        double ra = 0, dec = 0, r = 0, delta = 0, elongation = 0, magnitude = 0;
        const int result = ComputeMinorPlanetPosition(handle.get(), &context, 1, &ra, &dec, &r, &delta, &elongation,
                                                      &magnitude);
        EXPECT_NE(result, 0) << jd;
        EXPECT_GE(r, 2.549 - 1e-3);
        // Aphelion is 2a - q = 5.533238 - 2.549064 = 2.984174, rounded here to 2.9842. Both limits
        // get 0.001 of slack.
        EXPECT_LE(r, 2.9842 + 1e-3);
        // A wide bracket: it catches a wrong scale or a missing distance term in the magnitude,
        // not small errors.
        EXPECT_GT(magnitude, 6.0);
        EXPECT_LT(magnitude, 10.0);
    }
}

}  // namespace
}  // namespace ferrimo::test
