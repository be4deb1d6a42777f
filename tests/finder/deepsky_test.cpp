#include "finder/deepsky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "catalogs/access.h"
#include "catalogs/deepsky.h"
#include "finder/common.h"
#include "finder/identity.h"
#include "finder/place.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"

namespace {

using namespace ferrimo::test;

// The catalog place of fixture record `id` of a type: distinct for every
// record, so that a filled record shows which entry it was filled from.
double FixtureRa(uint8_t type, uint32_t id) { return 0.05 * type + 0.1 * id + 0.2; }
double FixtureDec(uint8_t type, uint32_t id) { return 0.3 - 0.02 * type - 0.04 * id; }

// The place as each table stores and decodes it: binary angles, or f32 in oc.
double StoredBinary(double radians) { return RawToAngle(AngleToRaw(radians)); }
double StoredFloat(double radians) { return static_cast<float>(radians); }

float Arcminutes(double value) { return static_cast<float>(value / 60.0 * kPi / 180.0); }

// The common names and what cn_cross says of them.
enum CommonName {
    kOrionNebula, kPleiades, kOmegaCentauri, kCoalsack, kWhirlpool, kHorsehead, kCommonNames
};

// Blank-free, sorted filler names of a bisected name table, "Y000" upward.
std::string Filler(int k) {
    char name[8];
    std::snprintf(name, sizeof name, "Y%03d", k);
    return name;
}

// The record of a finder call as the dispatch hands it over: cleared, with
// the type, kind and the class flags of the type.
ObjectRecord Prepared(uint8_t type, int kind) {
    ObjectRecord record;
    ClearObjectRecord(&record);
    record.objectType = type;
    record.designationKind = static_cast<uint8_t>(kind);
    record.classFlags = ClassFlagsFromType(type, 0, 0, 0);
    return record;
}

class DeepSkyFinder : public DeepSkyTableTest {
protected:
    // Cross tables: the common names, Messier, NGC and IC entries of the
    // fixture objects, and one galaxy among them.
    static void WriteCrossTables() {
        std::vector<std::string> names(kCommonNames);
        std::vector<CrossFixture> cross(kCommonNames);
        names[kOrionNebula] = "Orion Nebula";
        cross[kOrionNebula] = {kCrossDiffuseNebula, 5};
        names[kPleiades] = "Pleiades";
        cross[kPleiades] = {kCrossOpenCluster, 3};
        names[kOmegaCentauri] = "Omega Centauri";
        cross[kOmegaCentauri] = {kCrossGlobularCluster, 2};
        names[kCoalsack] = "Coalsack";
        cross[kCoalsack] = {kCrossDarkNebula, 0};
        names[kWhirlpool] = "Whirlpool Galaxy";
        cross[kWhirlpool] = {kCrossGalaxy, 51};
        names[kHorsehead] = "Horsehead";
        cross[kHorsehead] = {kCrossDarkNebula, 2};
        WriteNames(names);
        Write("main/cn_cross.bin", BuildCommonNameCross(cross));

        std::vector<CrossFixture> messier(110, CrossFixture{255, 0});
        messier[0] = {kCrossOpenCluster, 0};  // object number 0: none
        messier[3] = {kCrossGlobularCluster, 3};
        messier[41] = {kCrossDiffuseNebula, 5};
        messier[44] = {kCrossOpenCluster, 3};
        messier[50] = {kCrossGalaxy, 51};
        messier[56] = {kCrossPlanetaryNebula, 10};
        Write("main/m.bin", BuildMessierTable(messier));

        std::vector<NgcFixture> ngc(5194);
        ngc[1975].classes[0] = kCrossDiffuseNebula;  // NGC 1976
        ngc[1975].numbers[0] = 5;
        // NGC 2000: one number, two objects, the galaxy first.
        ngc[1999].classes = {kCrossGalaxy, kCrossOpenCluster};
        ngc[1999].numbers = {77, 3};
        // NGC 2024 with lettered parts: 'A' is a bright nebula.
        ngc[2023].letteredParts = 2;
        ngc[2023].classes = {kCrossDiffuseNebula, kCrossDiffuseNebula, kCrossOpenCluster};
        ngc[2023].numbers = {0, 1, 4};
        ngc[5138].classes[0] = kCrossGlobularCluster;  // NGC 5139
        ngc[5138].numbers[0] = 2;
        ngc[5193].classes[0] = kCrossGalaxy;  // NGC 5194
        ngc[5193].numbers[0] = 51;
        Write("main/ngc.bin", BuildNgcTable(ngc));

        std::vector<IcFixture> ic(434);
        ic[433].classes[0] = kCrossDiffuseNebula;  // IC 434
        ic[433].numbers[0] = 6;
        Write("main/ic.bin", BuildIcTable(ic));
    }

    // neb 0..6 and its cross tables: Gum 1, RCW 2 and LBN 3 name record 2,
    // vdB 12 record 3, Sh 2-155 record 4, M 42 and NGC 1976 record 5, IC 434
    // and "Ced 214" record 6.
    static void WriteDiffuseNebulae() {
        std::vector<NebFixture> neb(7);
        for (uint32_t i = 0; i < neb.size(); ++i) {
            neb[i].ra = AngleToRaw(FixtureRa(kObjectDiffuseNebula, i));
            neb[i].dec = AngleToRaw(FixtureDec(kObjectDiffuseNebula, i));
            neb[i].magnitude = static_cast<uint8_t>(40 + i);
            neb[i].size = static_cast<uint16_t>(100 * i + 5);
        }
        neb[5].commonName = kOrionNebula;
        Write("small/neb.bin", BuildNebTable(neb));
        std::vector<int16_t> sh(155, -1);
        sh[154] = 4;
        Write("main/sh.bin", BuildBrightNebulaNumberTable(sh));
        std::vector<int16_t> vdb(12, -1);
        vdb[11] = 3;
        Write("main/vdB.bin", BuildBrightNebulaNumberTable(vdb));
        Write("main/gum.bin", BuildBrightNebulaNumberTable({2}));
        Write("main/RCW.bin", BuildBrightNebulaNumberTable({-1, 2}));
        Write("main/LBN.bin", BuildBrightNebulaNumberTable({-1, -1, 2}));

        std::vector<NebOtherFixture> other;
        for (int k = 0; k < kNebOtherRecords - 1; ++k) other.push_back({Filler(k), 0});
        other.push_back({"Ced 214", 6});
        ASSERT_TRUE(BuildSortedTable(other, [](const NebOtherFixture& a, const NebOtherFixture& b) {
            return std::strcmp(a.name.c_str(), b.name.c_str());
        }));
        Write("main/nebother.bin", BuildNebOtherTable(other));
    }

    // oc 0..4: Raab 1 is record 0, Collinder 399 record 1, OCL 352.5 record
    // 2, the Pleiades (M 45, the second object of NGC 2000) record 3,
    // Markarian 6 record 4.
    static void WriteOpenClusters() {
        std::vector<OcFixture> oc(5);
        for (uint32_t i = 0; i < oc.size(); ++i) {
            oc[i].ra = static_cast<float>(FixtureRa(kObjectOpenCluster, i));
            oc[i].dec = static_cast<float>(FixtureDec(kObjectOpenCluster, i));
            oc[i].magnitude = static_cast<uint8_t>(16 + i);
            oc[i].size = static_cast<uint16_t>(1100 + i);
        }
        oc[3].commonName = kPleiades;
        Write("small/oc.bin", BuildOcTable(oc));
        Write("main/ocl.bin", BuildOclTable(352, {{352, 5, 2}}));
        std::vector<OcCrossCatalog> catalogs(56);
        catalogs[5].clusters.assign(399, 65535);
        catalogs[5].clusters[398] = 1;
        catalogs[12].clusters = {65535, 65535, 65535, 65535, 65535, 4};
        catalogs[55].clusters = {0};
        Write("main/oc_cross.bin", BuildOcCrossTable(catalogs));
    }

    // glob 1..3: Terzan 2 is 1, Omega Centauri (NGC 5139) 2, Palomar 5 (and
    // M 4) 3; GDes names Eridanus 1 and Pyxis 3.
    static void WriteGlobulars() {
        std::vector<GlobFixture> glob(3);
        for (uint32_t n = 1; n <= glob.size(); ++n) {
            GlobFixture& g = glob[n - 1];
            g.ra = AngleToRaw(FixtureRa(kObjectGlobularCluster, n));
            g.dec = AngleToRaw(FixtureDec(kObjectGlobularCluster, n));
            g.magnitude = static_cast<uint8_t>(50 + n);
            g.size = static_cast<uint16_t>(300 + n);
        }
        glob[1].commonName = kOmegaCentauri;
        Write("small/glob.bin", BuildGlobTable(glob));
        Write("main/palomar.bin", BuildGlobularNumberTable({0, 0, 0, 0, 3}));
        Write("main/terzan.bin", BuildGlobularNumberTable({0, 1}));
        Write("main/GDes.bin", BuildGDesTable({{"Eridanus", 1}, {"Pyxis", 3}}));
    }

    // dn 0..4: the Coalsack 0, globule "CB 4" 1, Barnard 33 2, LDN 1234 3,
    // DC 291.0-00.5 4.
    static void WriteDarkNebulae() {
        std::vector<DnFixture> dn(5);
        for (uint32_t i = 0; i < dn.size(); ++i) {
            dn[i].ra = AngleToRaw(FixtureRa(kObjectDarkNebula, i));
            dn[i].dec = AngleToRaw(FixtureDec(kObjectDarkNebula, i));
            dn[i].kind = static_cast<uint8_t>(i + 2);
            dn[i].size = static_cast<uint8_t>(20 * i + 7);
        }
        dn[0].commonName = kCoalsack;
        dn[1].kind = 12;  // a globule
        dn[1].size = 30;
        dn[1].secondSize = 20;
        dn[1].name = "CB 4";
        Write("small/dn.bin", BuildDnTable(dn));
        std::vector<uint16_t> barnard(33, 0);
        barnard[32] = 3;
        Write("main/Barnard.bin", BuildDarkNebulaNumberTable(barnard));
        std::vector<uint16_t> ldn(1234, 0);
        ldn[1233] = 4;
        Write("main/ldn.bin", BuildDarkNebulaNumberTable(ldn));

        std::vector<DcFixture> dc;
        for (int k = 0; k < kDcRecords - 1; ++k) dc.push_back({static_cast<uint16_t>(3 * k), 100, 0, 0});
        dc.push_back({2910, -5, 0, 4});
        ASSERT_TRUE(BuildSortedTable(dc, [](const DcFixture& a, const DcFixture& b) {
            if (a.longitude != b.longitude) return a.longitude - b.longitude;
            if (a.latitude != b.latitude) return a.latitude - b.latitude;
            return a.letter - b.letter;
        }));
        Write("main/dc.bin", BuildDcTable(dc));

        std::vector<GbcFixture> gbc;
        for (int k = 0; k < kGlobuleNameRecords - 1; ++k) gbc.push_back({Filler(k), 0});
        gbc.push_back({"CB 4", 1});
        ASSERT_TRUE(BuildSortedTable(gbc, [](const GbcFixture& a, const GbcFixture& b) {
            return CompareGlobuleNames(a.name.c_str(), b.name.c_str());
        }));
        Write("main/gbc.bin", BuildGbcTable(gbc));
    }

    static void WriteCatalogs() {
        WriteCrossTables();
        WriteDiffuseNebulae();
        WriteOpenClusters();
        WriteGlobulars();
        WriteDarkNebulae();
    }

    // The decoded catalog place of fixture record `id`.
    static double ExpectedRa(uint8_t type, uint32_t id) {
        const double ra = FixtureRa(type, id);
        return type == kObjectOpenCluster ? StoredFloat(ra) : StoredBinary(ra);
    }
    static double ExpectedDec(uint8_t type, uint32_t id) {
        const double dec = FixtureDec(type, id);
        return type == kObjectOpenCluster ? StoredFloat(dec) : StoredBinary(dec);
    }
};

// One finder call and what it gives.
struct FindRow {
    const char* what;
    ObjectFinder finder;
    uint8_t type;
    int kind;
    uint32_t number;
    const char* text;
    int32_t result;
    uint32_t id;
};

TEST_F(DeepSkyFinder, EachKindFindsItsObject) {
    WriteCatalogs();
    const uint8_t neb = kObjectDiffuseNebula, oc = kObjectOpenCluster, glob = kObjectGlobularCluster,
                  dn = kObjectDarkNebula;
    ObjectFinder fNeb = FindDiffuseNebulaObjects, fOc = FindOpenClusterObjects, fGlob = FindGlobularObjects,
                 fDn = FindDarkNebulaObjects;
    const FindRow rows[] = {
        // Diffuse nebulae.
        {"common name by prefix", fNeb, neb, 1, 0, "orion", 1, 5},
        {"common name by entry number", fNeb, neb, 1, 1, nullptr, 1, 5},
        {"common name of an open cluster", fNeb, neb, 1, 0, "Pleiades", 0, 0},
        {"'M 42'", fNeb, neb, 2, 0, "M 42", 1, 5},
        {"Messier number 42", fNeb, neb, 2, 42, nullptr, 1, 5},
        {"NGC 1976", fNeb, neb, 3, 0, "1976", 1, 5},
        {"NGC 2024A by its letter", fNeb, neb, 3, 0, "2024A", 1, 1},
        {"NGC 2024 without its letter: object 0", fNeb, neb, 3, 0, "2024", 0, 0},
        {"'NGC 5194' is a galaxy", fNeb, neb, 3, 0, "NGC 5194", 0, 0},
        {"'IC 434'", fNeb, neb, 4, 0, "IC 434", 1, 6},
        {"'Sh 2-155' as '2-155'", fNeb, neb, 5, 0, "2-155", 1, 4},
        {"'Sh 2-155' whole", fNeb, neb, 5, 0, "Sh 2-155", 1, 4},
        {"Sharpless by the text's number", fNeb, neb, 5, 0, "155", 1, 4},
        {"Sharpless ignores the number", fNeb, neb, 5, 155, "x", 0, 0},
        {"Sharpless not stored", fNeb, neb, 5, 0, "2-154", 0, 0},
        {"'vdB 12'", fNeb, neb, 6, 0, "vdB 12", 1, 3},
        {"vdB '12'", fNeb, neb, 6, 0, "12", 1, 3},
        {"'Gum 1'", fNeb, neb, 7, 0, "Gum 1", 1, 2},
        {"RCW '2'", fNeb, neb, 8, 0, "2", 1, 2},
        {"'LBN 3'", fNeb, neb, 9, 0, "LBN 3", 1, 2},
        {"LBN ignores the number", fNeb, neb, 9, 3, nullptr, 0, 0},
        {"other designation", fNeb, neb, 10, 0, "Ced 214", 1, 6},
        {"other designation, case counts", fNeb, neb, 10, 0, "ced 214", 0, 0},
        {"kind 11", fNeb, neb, 11, 0, "Ced 214", 0, 0},
        // Open clusters.
        {"'Pleiades'", fOc, oc, 1, 0, "Pleiades", 1, 3},
        {"'M 45'", fOc, oc, 2, 0, "M 45", 1, 3},
        {"M 1 names object 0", fOc, oc, 2, 1, nullptr, 0, 0},
        {"NGC 2000: the second pair is the cluster", fOc, oc, 3, 2000, nullptr, 1, 3},
        {"'OCL 352.5'", fOc, oc, 5, 0, "OCL 352.5", 1, 2},
        {"OCL '352.5'", fOc, oc, 5, 0, "352.5", 1, 2},
        {"OCL not stored", fOc, oc, 5, 0, "352.4", 0, 0},
        {"OCL text 'OC': the skip stops at its end", fOc, oc, 5, 0, "OC", 0, 0},
        {"OCL ignores the number", fOc, oc, 5, 352, nullptr, 0, 0},
        {"kind 9 with '399': Collinder 399", fOc, oc, 9, 0, "399", 1, 1},
        {"Collinder 399 by number", fOc, oc, 9, 399, nullptr, 1, 1},
        {"Collinder number past the list", fOc, oc, 9, 400, nullptr, 0, 0},
        {"kind 16 (Markarian) reads catalog 12", fOc, oc, 16, 0, "Markarian 6", 1, 4},
        {"kind 16, a number stored as none", fOc, oc, 16, 5, nullptr, 0, 0},
        {"kind 53 (Raab) reads catalog 55: record 0", fOc, oc, 53, 1, nullptr, 1, 0},
        {"kind 54", fOc, oc, 54, 1, nullptr, 0, 0},
        // Globular clusters.
        {"'Omega'", fGlob, glob, 1, 0, "Omega", 1, 2},
        {"'M 4'", fGlob, glob, 2, 0, "M 4", 1, 3},
        {"'NGC 5139'", fGlob, glob, 3, 0, "NGC 5139", 1, 2},
        {"'Pal 5'", fGlob, glob, 5, 0, "Pal 5", 1, 3},
        {"Palomar 4: globular 0", fGlob, glob, 5, 4, nullptr, 0, 0},
        {"Terzan '2'", fGlob, glob, 6, 0, "2", 1, 1},
        {"discovery designation by prefix", fGlob, glob, 7, 0, "pyx", 1, 3},
        {"discovery designation not stored", fGlob, glob, 7, 0, "AM 1", 0, 0},
        {"Messier of a globular as an open cluster", fOc, oc, 2, 4, nullptr, 0, 0},
        // Dark nebulae.
        {"'Coalsack': record 0", fDn, dn, 1, 0, "Coal", 1, 0},
        {"common name entry 6", fDn, dn, 1, 6, nullptr, 1, 2},
        {"'B 33'", fDn, dn, 2, 0, "B 33", 1, 2},
        {"'B 33A'", fDn, dn, 2, 0, "B 33A", 1, 2},
        {"Barnard '33'", fDn, dn, 2, 0, "33", 1, 2},
        {"Barnard '33A'", fDn, dn, 2, 0, "33A", 1, 2},
        {"'B 33C': no such suffix", fDn, dn, 2, 0, "B 33C", 0, 0},
        {"Barnard ignores the number", fDn, dn, 2, 33, nullptr, 0, 0},
        {"'LDN 1234'", fDn, dn, 3, 0, "LDN 1234", 1, 3},
        {"LDN '1234'", fDn, dn, 3, 0, "1234", 1, 3},
        {"LDN stored as none", fDn, dn, 3, 0, "1233", 0, 0},
        {"DC '291.0-00.5'", fDn, dn, 4, 0, "291.0-00.5", 1, 4},
        {"DC with a letter the table lacks", fDn, dn, 4, 0, "291.0-00.5B", 0, 0},
        {"DC without a latitude", fDn, dn, 4, 0, "291.0", 0, 0},
        {"globule, upper-cased", fDn, dn, 5, 0, "cb 4", 1, 1},
        {"globule not stored", fDn, dn, 5, 0, "CB 5", 0, 0},
        {"kind 0", fDn, dn, 0, 0, "B 33", 0, 0},
        {"kind 6", fDn, dn, 6, 0, "B 33", 0, 0},
    };
    for (const FindRow& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string before = r.text ? r.text : "";
        std::string text = before;
        ObjectRecord record = Prepared(r.type, r.kind);
        EXPECT_EQ(r.finder(r.number, r.text ? text.c_str() : nullptr, nullptr, nullptr, &record, 0), r.result);
        EXPECT_EQ(text, before);  // the caller's text stays as it was
        EXPECT_EQ(+record.objectType, r.type);
        EXPECT_EQ(+record.designationKind, r.kind);
        if (r.result != 1) continue;
        EXPECT_EQ(+record.objectId, r.id);
        EXPECT_EQ(+record.catalogRa, ExpectedRa(r.type, r.id));
        EXPECT_EQ(+record.catalogDec, ExpectedDec(r.type, r.id));
        EXPECT_EQ(+record.classFlags, ClassFlagsFromType(r.type, 0, 0, 0));  // left as the dispatch set it
    }
}

TEST_F(DeepSkyFinder, FillsCarryMagnitudesAndSizes) {
    WriteCatalogs();
    struct Case {
        const char* what;
        ObjectFinder finder;
        uint8_t type;
        uint32_t id;
        float magnitude, size;
    } cases[] = {
        {"diffuse nebula", FindDiffuseNebulaObjects, kObjectDiffuseNebula, 5, 4.5f, Arcminutes(50.5)},
        {"open cluster", FindOpenClusterObjects, kObjectOpenCluster, 3, 1.9f, Arcminutes(110.3)},
        {"globular cluster", FindGlobularObjects, kObjectGlobularCluster, 2, 5.2f, Arcminutes(30.2)},
        {"dark nebula: its kind as magnitude", FindDarkNebulaObjects, kObjectDarkNebula, 3, 5.0f,
         Arcminutes(0.67)},
        {"globule: kind 10 as magnitude", FindDarkNebulaObjects, kObjectDarkNebula, 1, 10.0f, Arcminutes(3.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectRecord record = Prepared(c.type, 1);
        record.secondMagnitude = 1.0f;
        record.minorAxis = 1.0f;
        ASSERT_EQ(c.finder(c.id, "ignored", nullptr, nullptr, &record, 1), 1);
        EXPECT_EQ(+record.objectId, c.id);
        EXPECT_FLOAT_EQ(+record.magnitude, c.magnitude);
        EXPECT_EQ(+record.secondMagnitude, kUnknownMagnitude);
        EXPECT_FLOAT_EQ(+record.majorAxis, c.size);
        EXPECT_EQ(+record.minorAxis, 0.0f);
        EXPECT_EQ(+record.displaySize, +record.majorAxis);
        // Without a site and a time no place of date is computed.
        EXPECT_EQ(+record.rightAscension, 0.0);
        EXPECT_EQ(+record.j2000Ra, -1.0);
    }
}

TEST_F(DeepSkyFinder, ApparentPlaceWithSiteAndTime) {
    WriteCatalogs();
    LoadEphemerisData(CommittedEphemerisFolder().c_str());
    LocationRecord site = MakeSite(-8.5, 47.4, 400.0, 1.0);
    TimeContext time = MakeContext(2460000.5, 2023.15, 0.0, site);
    struct Case {
        ObjectFinder finder;
        uint8_t type;
        uint32_t id;
    } cases[] = {{FindDiffuseNebulaObjects, kObjectDiffuseNebula, 5},
                 {FindOpenClusterObjects, kObjectOpenCluster, 3},
                 {FindGlobularObjects, kObjectGlobularCluster, 2},
                 {FindDarkNebulaObjects, kObjectDarkNebula, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(+c.type);
        ObjectRecord record = Prepared(c.type, 1);
        ASSERT_EQ(c.finder(c.id, nullptr, &site, &time, &record, 1), 1);
        ObjectRecord expected;
        ClearObjectRecord(&expected);
        expected.catalogRa = ExpectedRa(c.type, c.id);
        expected.catalogDec = ExpectedDec(c.type, c.id);
        ComputeApparentObjectPlace(&site, &time, 0.0, &expected);
        PrecessCatalogPlace(&site, &time, 0.0, &expected);
        EXPECT_EQ(+record.rightAscension, +expected.rightAscension);
        EXPECT_EQ(+record.declination, +expected.declination);
        EXPECT_EQ(+record.j2000Ra, +expected.j2000Ra);
        EXPECT_EQ(+record.j2000Dec, +expected.j2000Dec);
        EXPECT_EQ(+record.altitude, +expected.altitude);
        EXPECT_EQ(+record.galacticLongitude, +expected.galacticLongitude);
        EXPECT_NE(+record.rightAscension, +record.catalogRa);
        // A site alone, or a time alone, computes nothing.
        ObjectRecord siteOnly = Prepared(c.type, 1);
        ASSERT_EQ(c.finder(c.id, nullptr, &site, nullptr, &siteOnly, 1), 1);
        EXPECT_EQ(+siteOnly.rightAscension, 0.0);
        ObjectRecord timeOnly = Prepared(c.type, 1);
        ASSERT_EQ(c.finder(c.id, nullptr, nullptr, &time, &timeOnly, 1), 1);
        EXPECT_EQ(+timeOnly.rightAscension, 0.0);
    }
    FreeEphemerisData();
}

TEST_F(DeepSkyFinder, IdentifiersAndNumbersFromOutside) {
    WriteCatalogs();
    struct Case {
        const char* what;
        ObjectFinder finder;
        uint8_t type;
        uint32_t id;
        int32_t result;
    } cases[] = {
        {"0-based record 0", FindOpenClusterObjects, kObjectOpenCluster, 0, 1},
        {"0-based last record", FindDarkNebulaObjects, kObjectDarkNebula, 4, 1},
        {"past the table", FindDarkNebulaObjects, kObjectDarkNebula, 5, 0},
        {"1-based identifier 0", FindGlobularObjects, kObjectGlobularCluster, 0, 0},
        {"1-based record 1", FindGlobularObjects, kObjectGlobularCluster, 1, 1},
        {"largest identifier", FindDiffuseNebulaObjects, kObjectDiffuseNebula, 2147483647u, 0},
        {"identifier turning negative", FindDiffuseNebulaObjects, kObjectDiffuseNebula, 2147483648u, 0},
        {"identifier that would read the next record", FindOpenClusterObjects, kObjectOpenCluster, 0xFFFFFFFFu, 0},
        {"globular identifier 0xFFFFFFFF", FindGlobularObjects, kObjectGlobularCluster, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        ObjectRecord record = Prepared(c.type, 1);
        EXPECT_EQ(c.finder(c.id, nullptr, nullptr, nullptr, &record, 1), c.result) << c.what;
    }
    // Number arguments beyond the i32 range find nothing, for the kinds that
    // take a number.
    struct NumberCase {
        const char* what;
        ObjectFinder finder;
        uint8_t type;
        int kind;
    } numbers[] = {
        {"common name", FindDarkNebulaObjects, kObjectDarkNebula, 1},
        {"Messier", FindOpenClusterObjects, kObjectOpenCluster, 2},
        {"NGC", FindGlobularObjects, kObjectGlobularCluster, 3},
        {"IC", FindDiffuseNebulaObjects, kObjectDiffuseNebula, 4},
        {"cluster catalog", FindOpenClusterObjects, kObjectOpenCluster, 9},
        {"Palomar", FindGlobularObjects, kObjectGlobularCluster, 5},
    };
    for (const NumberCase& c : numbers) {
        for (uint32_t n : {2147483648u, 0xFFFFFFFFu}) {
            ObjectRecord record = Prepared(c.type, c.kind);
            EXPECT_EQ(c.finder(n, "5", nullptr, nullptr, &record, 0), 0) << c.what << " " << n;
        }
    }
    EXPECT_EQ(FindOpenClusterObjects(3, nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(FindDarkNebulaObjects(0, "B 33", nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(DeepSkyFinder, MissingAndBrokenTablesFindNothing) {
    WriteCatalogs();
    // The main table cut inside the record found.
    Write("small/oc.bin", std::string(3 * 36 + 20, '\0'));
    ObjectRecord cut = Prepared(kObjectOpenCluster, 2);
    EXPECT_EQ(FindOpenClusterObjects(45, nullptr, nullptr, nullptr, &cut, 0), 0);
    std::remove("small/oc.bin");
    ObjectRecord missing = Prepared(kObjectOpenCluster, 2);
    EXPECT_EQ(FindOpenClusterObjects(45, nullptr, nullptr, nullptr, &missing, 0), 0);

    // Cross tables missing, or cut before the entry.
    std::remove("main/Barnard.bin");
    ObjectRecord noBarnard = Prepared(kObjectDarkNebula, 2);
    EXPECT_EQ(FindDarkNebulaObjects(0, "B 33", nullptr, nullptr, &noBarnard, 0), 0);
    Write("main/cn_cross.bin", std::string(7, '\0'));
    ObjectRecord shortCross = Prepared(kObjectDarkNebula, 1);
    EXPECT_EQ(FindDarkNebulaObjects(0, "Horsehead", nullptr, nullptr, &shortCross, 0), 0);
    std::remove("main/nebother.bin");
    ObjectRecord noOther = Prepared(kObjectDiffuseNebula, 10);
    EXPECT_EQ(FindDiffuseNebulaObjects(0, "Ced 214", nullptr, nullptr, &noOther, 0), 0);

    // Before the folders are set every finder finds nothing.
    WriteCatalogs();
    ResetCatalogFolders();
    struct Case {
        ObjectFinder finder;
        uint8_t type;
        int kind;
        uint32_t number;
        const char* text;
    } cases[] = {{FindDiffuseNebulaObjects, kObjectDiffuseNebula, 1, 0, "Orion"},
                 {FindOpenClusterObjects, kObjectOpenCluster, 9, 399, nullptr},
                 {FindGlobularObjects, kObjectGlobularCluster, 7, 0, "Pyxis"},
                 {FindDarkNebulaObjects, kObjectDarkNebula, 4, 0, "291.0-00.5"}};
    for (const Case& c : cases) {
        ObjectRecord record = Prepared(c.type, c.kind);
        EXPECT_EQ(c.finder(c.number, c.text, nullptr, nullptr, &record, 0), 0) << +c.type;
        ObjectRecord byId = Prepared(c.type, 1);
        EXPECT_EQ(c.finder(1, nullptr, nullptr, nullptr, &byId, 1), 0) << +c.type;
    }
}

TEST_F(DeepSkyFinder, MessierNgcIcLookup) {
    WriteCatalogs();
    struct Case {
        const char* what;
        int kind, number, letter, expectedClass;
        uint32_t result;
    } cases[] = {
        {"Messier of the class", 2, 42, 0, kCrossDiffuseNebula, 5},
        {"Messier of another class", 2, 42, 0, kCrossOpenCluster, 0},
        {"Messier stored as none", 2, 2, 0, kCrossOpenCluster, 0},
        {"Messier naming object 0", 2, 1, 0, kCrossOpenCluster, 0},
        {"Messier past the table, class 0", 2, 111, 0, kCrossOpenCluster, 0},
        {"NGC, the first pair of the class", 3, 2000, 0, kCrossGalaxy, 77},
        {"NGC, the second pair of the class", 3, 2000, 0, kCrossOpenCluster, 3},
        {"NGC of neither class", 3, 2000, 0, kCrossGlobularCluster, 0},
        {"NGC letter on a number without letters", 3, 2000, 1, kCrossOpenCluster, 0},
        {"NGC lettered part B", 3, 2024, 2, kCrossOpenCluster, 4},
        {"NGC letter past the parts", 3, 2024, 3, kCrossOpenCluster, 0},
        {"NGC past the table", 3, 5195, 0, kCrossOpenCluster, 0},
        {"IC of the class", 4, 434, 0, kCrossDiffuseNebula, 6},
        {"IC past the table, class 0", 4, 435, 0, kCrossOpenCluster, 0},
        {"IC empty entry", 4, 1, 0, kCrossOpenCluster, 0},
        {"IC 683 with letter 5 is a galaxy", 4, 683, 5, kCrossGalaxy, 34807},
        {"number 0", 2, 0, 0, kCrossOpenCluster, 0},
        {"number -1 (the next record)", 2, -1, 0, kCrossOpenCluster, 0},
        {"kind 1", 1, 42, 0, kCrossDiffuseNebula, 0},
        {"kind 5", 5, 42, 0, kCrossDiffuseNebula, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupMessierNgcIcObject(c.kind, c.number, c.letter, c.expectedClass), c.result) << c.what;
    // An IC record cut short reads nothing, whatever class is asked for.
    Write("main/ic.bin", std::string(433 * 14 + 5, '\0'));
    EXPECT_EQ(LookupMessierNgcIcObject(4, 434, 0, kCrossOpenCluster), 0u);
    std::remove("main/m.bin");
    EXPECT_EQ(LookupMessierNgcIcObject(2, 42, 0, kCrossDiffuseNebula), 0u);
}

TEST(OpenClusterKinds, BothDirectionsOfTheMap) {
    // Kind -> catalog for kinds 1..53; every other value -1.
    const int catalogs[54] = {
        0,  // (kind 0)
        -1, 54, 0,  1,  -1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
        15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 30, 31, 33, 34, 35,
        36, 37, 38, 39, 40, 41, 42, 44, 45, 46, 47, 48, 49, 50, 51, 52, 55,
    };
    for (int value = -1; value <= 56; ++value) {
        const int expected = value >= 1 && value <= 53 ? catalogs[value] : -1;
        EXPECT_EQ(OpenClusterCatalogFromKind(value), expected) << "kind " << value;
        int kind = 0;
        for (int k = 6; k <= 53 && !kind; ++k)
            if (catalogs[k] == value) kind = k;
        EXPECT_EQ(OpenClusterKindFromCatalog(value), kind) << "catalog " << value;
    }
    // The catalogs that no kind names.
    for (int catalog : {0, 1, 26, 27, 32, 43, 53, 54}) EXPECT_EQ(OpenClusterKindFromCatalog(catalog), 0) << catalog;
    EXPECT_EQ(OpenClusterCatalogFromKind(16), 12);  // "Markarian"
    EXPECT_EQ(OpenClusterCatalogFromKind(53), 55);  // "Raab"
    EXPECT_EQ(OpenClusterKindFromCatalog(5), 9);    // "Collinder"
}

TEST(DeepSkyReaders, GroupAndPlanetaryNebulaNumbers) {
    struct Case {
        const char* text;
        int result;
        int32_t number;
    } cases[] = {
        {"Abell 426", 1, 426}, {"426", 1, 426},    {"HCG  92", 1, 92},   {"A 12x", 1, 12},
        {"Abell", 0, 0},       {"Abell x", 0, 0},  {"", 0, 0},           {nullptr, 0, 0},
        {"A 99999999999", 0, 0}, {"A -5", 1, -5},
    };
    for (const Case& c : cases) {
        for (auto reader : {ParseGroupNumber, ParsePnNumber}) {
            int32_t n = -9;
            EXPECT_EQ(reader(c.text, &n), c.result) << (c.text ? c.text : "null");
            if (c.result) {
                EXPECT_EQ(n, c.number) << c.text;
            }
        }
    }
    struct PairCase {
        const char* text;
        int result;
        int32_t a, b;
    } pairs[] = {
        {"1-2", 1, 1, 2},       {"Minkowski 1-2", 1, 1, 2}, {"He 2-5", 1, 2, 5}, {"2-", 0, 0, 0},
        {"2", 0, 0, 0},         {"2 -5", 0, 0, 0},          {"He", 0, 0, 0},     {nullptr, 0, 0, 0},
    };
    for (const PairCase& c : pairs) {
        int32_t a = -9, b = -9;
        EXPECT_EQ(ParsePnNumberPair(c.text, &a, &b), c.result) << (c.text ? c.text : "null");
        if (c.result) {
            EXPECT_EQ(a, c.a) << c.text;
            EXPECT_EQ(b, c.b) << c.text;
        }
    }
}

TEST(DeepSkyReaders, GalacticPair) {
    struct Case {
        const char* text;
        int result;
        double longitude, latitude;
    } cases[] = {
        {"001.2+03.4", 1, 1.2, 3.4},     {"PN G001.2+03.4", 1, 1.2, 3.4}, {"G 359.9-00.1", 1, 359.9, -0.1},
        {"pn g001.2+03.4", 0, 0, 0},     {"PN 001.2+03.4", 0, 0, 0},      {"001.2", 0, 0, 0},
        {"PN Ginf+1", 0, 0, 0},          {"", 0, 0, 0},                   {nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double l = -9, b = -9;
        EXPECT_EQ(ParsePnGalacticPair(c.text, &l, &b), c.result) << (c.text ? c.text : "null");
        if (c.result) {
            EXPECT_DOUBLE_EQ(l, c.longitude) << c.text;
            EXPECT_DOUBLE_EQ(b, c.latitude) << c.text;
        }
    }
}

TEST(DeepSkyReaders, Mcg) {
    struct Case {
        const char* text;
        int result;
        int zone, field, number, suffix;
    } cases[] = {
        {"MCG -3-12-5", 3, -3, 12, 5, 0},
        {"-3-12-5", 3, -3, 12, 5, 0},
        {"-3 12 5", 3, -3, 12, 5, 0},           // the fallback format
        {"+7-26-12", 3, 7, 26, 12, 0},          // a positive zone with its sign
        {"MCG +7-26-12", 3, 7, 26, 12, 0},
        {"7-26-12B", 4, 7, 26, 12, 2},
        {"7-26-12b", 4, 7, 26, 12, 2},
        {"7-26-12 ", 3, 7, 26, 12, 0},          // a blank is no suffix
        {"-3-12", 0, 0, 0, 0, 0},
        {"-3-70000-5", 0, 0, 0, 0, 0},
        {"-3--12-5", 0, 0, 0, 0, 0},
        {"MCG", 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        McgDesignation d{9, 9, 9, 9};
        EXPECT_EQ(ParseMcgDesignation(c.text, &d), c.result) << (c.text ? c.text : "null");
        if (c.result) {
            EXPECT_EQ(d.zone, c.zone) << c.text;
            EXPECT_EQ(d.field, c.field) << c.text;
            EXPECT_EQ(d.number, c.number) << c.text;
            EXPECT_EQ(d.letterIndex, c.suffix) << c.text;
        }
    }
}

TEST(DeepSkyReaders, EsoGalaxy) {
    struct Case {
        const char* text;
        int result;
        int field, number, letter;
    } cases[] = {
        {"ESO 123 45B", 1, 123, 45, 2}, {"123 45", 1, 123, 45, 0}, {"ESO  123   45", 1, 123, 45, 0},
        {"ESO 123", 0, 0, 0, 0},        {"ESO 123-45", 0, 0, 0, 0}, {"ESO x 45", 0, 0, 0, 0},
        {"ESO 123 x", 0, 0, 0, 0},      {"ESO 70000 1", 0, 0, 0, 0}, {nullptr, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EsoDesignation d{9, 9, 9};
        EXPECT_EQ(ParseEsoGalaxyDesignation(c.text, &d), c.result) << (c.text ? c.text : "null");
        if (c.result) {
            EXPECT_EQ(d.field, c.field) << c.text;
            EXPECT_EQ(d.number, c.number) << c.text;
            EXPECT_EQ(d.letterIndex, c.letter) << c.text;
        }
    }
}

TEST(DeepSkyReaders, Pk) {
    struct Case {
        const char* text;
        int result;
        int32_t longitude, latitude;
    } cases[] = {
        {"PK 123+04.5", 1, 123, 45},  {"123+04.5", 1, 123, 45},   {"PK 123-04.5", 1, 123, -45},
        {"PK 123 +04 .5", 1, 123, 45}, {"PK 10-0.05", 1, 10, -1},  {"PK 10+0.04", 1, 10, 0},
        {"PK 123", 1, 123, -761},     {"PK 123+", 1, 123, -761},  {"PK 123+x", 1, 123, -761},
        {"PK", 0, 0, -761},           {"P", 0, 0, -761},          {"PK x", 0, 0, -761},
        {nullptr, 0, 0, -761},
    };
    for (const Case& c : cases) {
        PkDesignation d{9, 9};
        EXPECT_EQ(ParsePkDesignation(c.text, &d), c.result) << (c.text ? c.text : "null");
        EXPECT_EQ(d.longitude, c.longitude) << (c.text ? c.text : "null");
        EXPECT_EQ(d.latitude, c.latitude) << (c.text ? c.text : "null");
    }
}

TEST(DeepSkyReaders, LongAndOddTextsAreReadWithinTheirCopy) {
    const std::string longDigits(5000, '7');
    const std::string longBlanks = std::string(300, ' ') + "5";
    const std::string odd = "PK \xff\xfe-\x80";
    for (const std::string& t : {longDigits, longBlanks, odd}) {
        int32_t a, b;
        double l, m;
        McgDesignation mcg;
        EsoDesignation eso;
        PkDesignation pk;
        const std::string before = t;
        ParseGroupNumber(t.c_str(), &a);
        ParsePnNumberPair(t.c_str(), &a, &b);
        ParsePnGalacticPair(t.c_str(), &l, &m);
        ParseMcgDesignation(t.c_str(), &mcg);
        ParseEsoGalaxyDesignation(t.c_str(), &eso);
        ParsePkDesignation(t.c_str(), &pk);
        EXPECT_EQ(t, before);
    }
    int32_t n = 0;
    EXPECT_EQ(ParseGroupNumber(longDigits.c_str(), &n), 0);  // beyond the i32 range
    EXPECT_EQ(ParseGroupNumber(longBlanks.c_str(), &n), 0);  // the copy ends in blanks
}

}  // namespace
