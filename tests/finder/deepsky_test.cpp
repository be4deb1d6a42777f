/*
 * Builds small catalog files and checks that each deep-sky finder turns a number or a text into
 * filled object records. A search goes through a cross table (common names, Messier, NGC, IC or a
 * catalog of its own) to a record number, then to the main table of the type, whose entry fills
 * the record. With 1 as the last argument a finder takes an object identifier instead. Record
 * numbers start at 0 or 1 depending on type and table, so fixtures and expected identifiers have
 * to change together. Further tests cover the lookup, the cluster catalog map and the text readers
 * directly.
 */
#include "finder/deepsky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "catalogs/access.h"
#include "catalogs/deepsky.h"
#include "finder/common.h"
#include "finder/place.h"
#include "objects/identity.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"

namespace {

using namespace ferrimo::test;

// The catalog place of fixture record `id` of a type: distinct for every
// record, so that a filled record shows which entry it was filled from.
double FixtureRa(uint8_t type, uint32_t id) { return std::fmod(0.05 * type + 0.1 * id + 0.2, 3.0); }
// The part that depends on the identifier is taken modulo 0.5, so even galaxy 5089 stays within
// half a radian below the start value of its type: 0.04 x 5089 = 203.56 leaves 0.06.
double FixtureDec(uint8_t type, uint32_t id) { return 0.3 - 0.02 * type - std::fmod(0.04 * id, 0.5); }

// The place as each table stores and decodes it: binary angles, or f32 in oc.
double StoredBinary(double radians) { return RawToAngle(AngleToRaw(radians)); }
// Goes through float and back because the tests compare places for exact equality, and an
// unrounded double would differ from what the table can hold.
double StoredFloat(double radians) { return static_cast<float>(radians); }

float Arcminutes(double value) { return static_cast<float>(value / 60.0 * kPi / 180.0); }

// The common names and what cn_cross says of them.
enum CommonName {
    // Each value is the index of a name in the name list and of its entry in cn_cross. A search by
    // number counts from 1, so number 1 asks for the Orion Nebula and number 6 for the Horsehead.
    // Rows below have such numbers written out, so a new name belongs at the end, before the
    // count.
    kOrionNebula,
    kPleiades,
    kOmegaCentauri,
    kCoalsack,
    kWhirlpool,
    kHorsehead,
    kPerseusCluster,
    kTwinQuasar,
    kRingNebula,
    kCommonNames
};

// Blank-free, sorted filler names of a bisected name table, "Y000" upward.
std::string Filler(int k) {
    // Fills a table of fixed length around the one entry that a test looks for. The zero padding
    // keeps the order of strcmp equal to the order of k up to 999.
    char name[8];
    std::snprintf(name, sizeof name, "Y%03d", k);
    return name;
}

// The record of a finder call as the dispatch hands it over: cleared, with
// the type, kind and the class flags of the type.
ObjectRecord Prepared(uint8_t type, int kind) {
    // Clearing comes first because it would wipe the type, kind and flags set after it. The tests
    // expect a finder to leave these three as they are and to add only what it finds.
    ObjectRecord record;
    ClearObjectRecord(&record);
    record.objectType = type;
    record.designationKind = static_cast<uint8_t>(kind);
    record.classFlags = ClassFlagsFromType(type, 0, 0, 0);
    return record;
}

// Writes the whole set of tables for a test. A cross table and the main table behind it may come
// from different methods and meet only through the record number: M 42 leads to diffuse nebula 5
// only as long as WriteCrossTables and WriteDiffuseNebulae agree on that 5.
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
        names[kPerseusCluster] = "Perseus Cluster";
        cross[kPerseusCluster] = {kCrossGalaxyGroup, 426};
        names[kTwinQuasar] = "Twin Quasar";
        cross[kTwinQuasar] = {kCrossQuasar, 2};  // its ObjectId: record 1
        names[kRingNebula] = "Ring Nebula";
        cross[kRingNebula] = {kCrossPlanetaryNebula, 10};
        WriteNames(names);
        Write("main/cn_cross.bin", BuildCommonNameCross(cross));

        // Entry n - 1 holds Messier number n. The class 255 marks an entry without an object; 0
        // could not do so, because it is the class of the open clusters.
        std::vector<CrossFixture> messier(110, CrossFixture{255, 0});
        messier[0] = {kCrossOpenCluster, 0};  // object number 0: none
        messier[3] = {kCrossGlobularCluster, 3};
        messier[41] = {kCrossDiffuseNebula, 5};
        messier[44] = {kCrossOpenCluster, 3};
        messier[50] = {kCrossGalaxy, 51};
        messier[56] = {kCrossPlanetaryNebula, 10};
        Write("main/m.bin", BuildMessierTable(messier));

        // Sized so that NGC 5194 is the last entry; the lookup test uses 5195 as the first number
        // past the table.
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
        ic[341].classes[0] = kCrossGalaxy;  // IC 342
        ic[341].numbers[0] = 52;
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
            // Tenths of a magnitude: record 5 stores 45 and is read as 4.5. The size below is in
            // tenths of an arc minute, 505 for record 5 and so 50.5.
            neb[i].magnitude = static_cast<uint8_t>(40 + i);
            neb[i].size = static_cast<uint16_t>(100 * i + 5);
        }
        neb[5].commonName = kOrionNebula;
        Write("small/neb.bin", BuildNebTable(neb));
        // Record 0 is a real nebula, so a number without an entry holds -1. The slot is the number
        // less one: Sh 2-155 sits in sh[154].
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
        // The table has a fixed record count, so fillers take every place but one. "Ced 214" is
        // appended last but sorts before "Y000"; without the sorting that follows, a bisection
        // would miss it.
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
        // The index is the catalog and not the kind that a search names: kind 9 reads catalog 5,
        // kind 16 catalog 12 and kind 53 catalog 55. Within a catalog, cluster n sits at n - 1.
        // The value 65535 means no cluster, since 0 is a real record, the one that catalog 55
        // gives for its number 1.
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
        // Globulars count from 1, unlike the diffuse nebulae and open clusters, so glob[n - 1]
        // holds globular n and the number tables can use 0 for none: the fifth Palomar entry leads
        // to globular 3, the fourth to nothing.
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
            // The kind later appears as the magnitude of the object, 5 for record 3. The size byte
            // of this record counts hundredths of an arc minute: it stores 67, which is read as
            // 0.67.
            dn[i].kind = static_cast<uint8_t>(i + 2);
            dn[i].size = static_cast<uint8_t>(20 * i + 7);
        }
        dn[0].commonName = kCoalsack;
        // A globule is read by other rules: kind 12 shows as magnitude 10, and the size of 30
        // counts tenths, giving 3.0 arc minutes. The second size does not reach the minor axis,
        // which the fill test expects to be 0.
        dn[1].kind = 12;  // a globule
        dn[1].size = 30;
        dn[1].secondSize = 20;
        dn[1].name = "CB 4";
        Write("small/dn.bin", BuildDnTable(dn));
        // The Barnard and LDN tables store the record plus one, which frees 0 for none: 3 leads
        // Barnard 33 to record 2, and the 4 below leads LDN 1234 to record 3.
        std::vector<uint16_t> barnard(33, 0);
        barnard[32] = 3;
        Write("main/Barnard.bin", BuildDarkNebulaNumberTable(barnard));
        std::vector<uint16_t> ldn(1234, 0);
        ldn[1233] = 4;
        Write("main/ldn.bin", BuildDarkNebulaNumberTable(ldn));

        std::vector<DcFixture> dc;
        // Longitude and latitude are in tenths of a degree, so DC 291.0-00.5 is 2910 and -5. The
        // fillers all have latitude 100, which keeps them apart from it even if 3k reaches 2910.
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

    // gal 1..5089: the Whirlpool (M 51, NGC 5194) 51 with its axes, the
    // first object of NGC 2000 77, IC 342 52; Arp 273 10 without axes;
    // Markarian 988 12 and the fixed 5089; PGC 12345 13; MCG -3-12-5 14 and
    // +7-26-12 15; UGC 10638 the seven galaxies 20..26 (and three fixed
    // ones); ESO 123-45B 30 and 31.
    static void WriteGalaxies() {
        // The length is set by Markarian 988, whose second galaxy is 5089. With a shorter table
        // that one could not be read, and then neither galaxy would be returned.
        std::vector<GalFixture> gal(5089);
        for (uint32_t n = 1; n <= gal.size(); ++n) {
            GalFixture& g = gal[n - 1];
            g.ra = AngleToRaw(FixtureRa(kObjectGalaxy, n));
            g.dec = AngleToRaw(FixtureDec(kObjectGalaxy, n));
            g.magnitude = static_cast<uint8_t>(80 + n % 50);
            g.brightnessCode = 20;  // (20 + 170) x 0.1 = 19.0
        }
        gal[50].commonName = kWhirlpool;
        // Axes are in units of 1/62 arc minute, and the cast cuts off the fraction: 694.4 becomes
        // 694 and the 427.8 of the minor axis becomes 427. The fill test therefore starts from
        // these whole numbers and not from 11.2 and 6.9.
        gal[50].majorAxis = static_cast<uint16_t>(11.2 * 62);
        gal[50].minorAxis = static_cast<uint16_t>(6.9 * 62);
        Write("main/gal.bin", BuildGalTable(gal));
        std::vector<uint32_t> arp(273, 0xFFFFFF);
        arp[272] = 10;
        Write("main/arp.bin", Build24BitTable(arp));
        // Each number has two slots, so 988 starts at 987 x 2. Only galaxy 12 comes from this
        // table; the search itself adds 5089 for this number.
        std::vector<uint32_t> mkn(988 * 2, 0xFFFFFF);
        mkn[987 * 2] = 12;
        Write("main/mkn.bin", Build24BitTable(mkn));
        std::vector<uint32_t> pgc(12345, 0xFFFFFF);
        pgc[12344] = 13;
        Write("main/pgc.bin", Build24BitTable(pgc));
        McgFieldFixture south{-3, 12, std::vector<uint32_t>(18, 0xFFFFFF)};
        // There are three slots for each number, counted from number 0: number 5 starts at 5 x 3 =
        // 15, and number 12 of the other field at 36. The slot holds the galaxy less one, so 13
        // means galaxy 14.
        south.slots[15] = 13;  // number 5, no letter: galaxy 14
        McgFieldFixture north{7, 26, std::vector<uint32_t>(39, 0xFFFFFF)};
        north.slots[36] = 14;
        Write("main/mcg.bin", BuildMcgTable({south, north}));
        std::vector<UgcEntryFixture> ugc;
        // An entry pairs a galaxy with a letter index. From this table 10638 without a letter
        // matches the seven entries with 0, and 10638A matches only galaxy 40.
        for (uint32_t g = 20; g <= 26; ++g) ugc.push_back({g, 0});
        ugc.push_back({40, 1});
        ASSERT_TRUE(
            WriteSparseFile("main/ugc.bin", UgcNumberOffset(10639), {{UgcNumberOffset(10638), UgcNumberBytes(ugc)}}));
        EsoFieldFixture eso{123, std::vector<uint32_t>(45 * 3, 0xFFFFFFFFu)};
        // ESO numbers count from 1 here, so 45 starts at 44 x 3, and its B lies two slots further
        // on. The low bits hold the first galaxy and the bits from 20 up tell how many follow it,
        // here one, which gives 30 and 31.
        eso.slots[44 * 3 + 2] = 30 | 1u << 20;  // number 45, letter B: 30 and 31
        Write("main/esob.bin", BuildEsobTable(123, {eso}));
    }

    // gg: Abell 426 (the Perseus Cluster) with its size, Hickson 92
    // (record 4168) without one.
    static void WriteGalaxyGroups() {
        std::map<int, GgFixture> groups;
        // One table holds both lists: Hickson n is record 4076 + n, so 92 becomes 4168. This is
        // why Abell number 4077 must be refused although a record of that number exists; Hickson
        // 101 would be 4177, one past the end.
        for (int n : {426, 4168}) {
            GgFixture g;
            g.ra = AngleToRaw(FixtureRa(kObjectGalaxyGroup, static_cast<uint32_t>(n)));
            g.dec = AngleToRaw(FixtureDec(kObjectGalaxyGroup, static_cast<uint32_t>(n)));
            g.magnitude = 125;
            groups[n] = g;
        }
        groups[426].size = 1805;
        groups[426].commonName = kPerseusCluster;
        const std::string table = BuildGgTable(groups);
        ASSERT_EQ(table.size(), 4u + 4176u * 22u);
        Write("small/gg.bin", table);
    }

    // qso 0..3: "3C 273" record 2 (qso_des), 'Q1234+1234' record 3 (q), the
    // Twin Quasar record 1.
    static void WriteQuasars() {
        std::vector<QsoFixture> qso(4);
        for (uint32_t i = 0; i < qso.size(); ++i) {
            // The place is built from i + 1 because a quasar's identifier is its record index plus
            // one, and the expected place is later worked out from the identifier.
            qso[i].ra = AngleToRaw(FixtureRa(kObjectQuasar, i + 1));
            qso[i].dec = AngleToRaw(FixtureDec(kObjectQuasar, i + 1));
            qso[i].magnitude = static_cast<uint8_t>(120 + i);
        }
        qso[1].commonName = kTwinQuasar;
        qso[3].hhmm = 1234;
        qso[3].declinationPart = 1234;
        Write("main/qso.bin", BuildQsoTable(qso));
        // The table is keyed by minutes of right ascension: 12h34 is 12 x 60 + 34 = 754. Its entry
        // leads to record 3, whose two fields above carry the same 1234 and 1234, and the search
        // returns that record as identifier 4.
        Write("main/q.bin", BuildQTable({{12 * 60 + 34, {{1234, ' ', 3}}}}));
        std::vector<NamedIndexFixture> des;
        for (int k = 0; k < kQuasarDesignationRecords - 1; ++k) des.push_back({Filler(k), 0});
        des.push_back({"3C 273", 2});
        ASSERT_TRUE(BuildSortedTable(des, [](const NamedIndexFixture& a, const NamedIndexFixture& b) {
            return CompareQuasarDesignations(a.name.c_str(), b.name.c_str());
        }));
        Write("main/qso_des.bin", BuildQsoDesTable(des));
    }

    // pln 0..10: ARO 12 record 0; PN G 001.2+03.4 1; PK 123+04.5 2; Abell 39
    // 3 (its size unknown); Minkowski 1-2 4; Henize 2-5 5; Haro 2-3 6;
    // Kohoutek 1-4 7; ESO 123-45 8; "VY 1-2" 9; the Ring Nebula (M 57) 10.
    static void WritePlanetaryNebulae() {
        std::vector<PlnFixture> pln(11);
        for (uint32_t i = 0; i < pln.size(); ++i) {
            pln[i].ra = AngleToRaw(FixtureRa(kObjectPlanetaryNebula, i));
            pln[i].dec = AngleToRaw(FixtureDec(kObjectPlanetaryNebula, i));
            pln[i].magnitude = static_cast<uint8_t>(90 + i);
            pln[i].size = static_cast<uint16_t>(100 * i + 15);
        }
        pln[3].size = 65535;
        // The field takes the index of the name plus one here, while the other fixtures take the
        // index itself.
        pln[10].commonName = kRingNebula + 1;
        Write("small/pln.bin", BuildPlnTable(pln));
        // Two ways of naming a record meet from here on. The tables for ARO, Minkowski, Henize,
        // Haro, Kohoutek and ESO hold the record plus one, so the 1 in slot 11 makes ARO 12 record
        // 0. Those for PN G, PK, Abell and the designations hold the record itself: Abell 39
        // stores 3 and is record 3.
        Write("main/aro.bin", BuildU16SlotTable(12, {{11, 1}}));
        Write("main/PNG.bin", BuildPnGTable({{1, {{2, 34, 1}}}}));
        std::vector<uint16_t> pk(787, 65535);
        // One slot for each tenth of a degree of latitude, with an offset so that southern
        // latitudes get an index too: +04.5 is 45 plus the offset. Slots left at 65535 name no
        // nebula.
        pk[45 + kPkLatitudeOffset] = 2;
        Write("main/pk.bin", BuildPkTable({{123, pk}}));
        Write("main/abell_pn.bin", BuildU16SlotTable(39, {{38, 3}}));
        Write("main/Minkowski.bin", BuildU16SlotTable(2, {{1, 5}}));
        // Pairs of numbers are laid out in one row of slots. Henize 2-n starts at slot 8, so 2-5
        // is slot 12; Haro 2-n starts at 76, which puts 2-3 at 78. ESO has 82 slots to a field,
        // and 123-45 is 112 x 82 + 44 = 9228.
        Write("main/Henize.bin", BuildU16SlotTable(13, {{8 + 4, 6}}));
        Write("main/haro.bin", BuildU16SlotTable(79, {{76 + 2, 7}}));
        Write("main/kohoutek.bin", BuildU16SlotTable(4, {{3, 8}}));
        Write("main/eso.bin", BuildU16SlotTable(112 * 82 + 45, {{112 * 82 + 44, 9}}));
        std::vector<NamedIndexFixture> des;
        for (int k = 0; k < kPnDesignationRecords - 1; ++k) des.push_back({Filler(k), 0});
        des.push_back({"VY 1-2", 9});
        ASSERT_TRUE(BuildSortedTable(des, [](const NamedIndexFixture& a, const NamedIndexFixture& b) {
            return std::strcmp(a.name.c_str(), b.name.c_str());
        }));
        Write("main/pn_des.bin", BuildPnDesTable(des));
    }

    // Can be called again in the middle of a test to restore tables that the test has cut or
    // removed.
    static void WriteCatalogs() {
        WriteCrossTables();
        WriteGalaxies();
        WriteGalaxyGroups();
        WriteQuasars();
        WritePlanetaryNebulae();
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
    // A 0 sends the search to the text. Another value is taken as the number in the catalog,
    // except by kinds that read only the text, such as Sharpless or OCL.
    uint32_t number;
    const char* text;
    std::vector<uint32_t> ids;  // of the records filled, in order
};

TEST_F(DeepSkyFinder, EachKindFindsItsObjects) {
    WriteCatalogs();
    const uint8_t gal = kObjectGalaxy, qso = kObjectQuasar, pn = kObjectPlanetaryNebula, neb = kObjectDiffuseNebula,
                  oc = kObjectOpenCluster, glob = kObjectGlobularCluster, gg = kObjectGalaxyGroup,
                  dn = kObjectDarkNebula;
    ObjectFinder fGal = FindGalaxyObjects, fQso = FindQuasarObjects, fPn = FindPlanetaryNebulaObjects,
                 fNeb = FindDiffuseNebulaObjects, fOc = FindOpenClusterObjects, fGlob = FindGlobularObjects,
                 fGg = FindGalaxyGroupObjects, fDn = FindDarkNebulaObjects;
    // One row walks the whole path: "M 42" is kind 2, entry 41 of the Messier table names diffuse
    // nebula 5, and record 5 of neb fills the object. An empty list of identifiers means that 0 is
    // returned, also where the number exists but belongs to another class, such as NGC 5194 asked
    // for as a planetary nebula.
    const FindRow rows[] = {
        // Diffuse nebulae.
        {"common name by prefix", fNeb, neb, 1, 0, "orion", {5}},
        {"common name by entry number", fNeb, neb, 1, 1, nullptr, {5}},
        {"common name of an open cluster", fNeb, neb, 1, 0, "Pleiades", {}},
        {"'M 42'", fNeb, neb, 2, 0, "M 42", {5}},
        {"Messier number 42", fNeb, neb, 2, 42, nullptr, {5}},
        {"NGC 1976", fNeb, neb, 3, 0, "1976", {5}},
        {"NGC 2024A by its letter", fNeb, neb, 3, 0, "2024A", {1}},
        {"NGC 2024 without its letter: object 0", fNeb, neb, 3, 0, "2024", {}},
        {"'NGC 5194' is a galaxy", fNeb, neb, 3, 0, "NGC 5194", {}},
        {"'IC 434'", fNeb, neb, 4, 0, "IC 434", {6}},
        {"'Sh 2-155' as '2-155'", fNeb, neb, 5, 0, "2-155", {4}},
        {"'Sh 2-155' whole", fNeb, neb, 5, 0, "Sh 2-155", {4}},
        {"Sharpless by the text's number", fNeb, neb, 5, 0, "155", {4}},
        {"Sharpless ignores the number", fNeb, neb, 5, 155, "x", {}},
        {"Sharpless not stored", fNeb, neb, 5, 0, "2-154", {}},
        {"'vdB 12'", fNeb, neb, 6, 0, "vdB 12", {3}},
        {"vdB '12'", fNeb, neb, 6, 0, "12", {3}},
        {"'Gum 1'", fNeb, neb, 7, 0, "Gum 1", {2}},
        {"RCW '2'", fNeb, neb, 8, 0, "2", {2}},
        {"'LBN 3'", fNeb, neb, 9, 0, "LBN 3", {2}},
        {"LBN ignores the number", fNeb, neb, 9, 3, nullptr, {}},
        {"other designation", fNeb, neb, 10, 0, "Ced 214", {6}},
        {"other designation, case counts", fNeb, neb, 10, 0, "ced 214", {}},
        {"kind 11", fNeb, neb, 11, 0, "Ced 214", {}},
        // Open clusters.
        {"'Pleiades'", fOc, oc, 1, 0, "Pleiades", {3}},
        {"'M 45'", fOc, oc, 2, 0, "M 45", {3}},
        {"M 1 names object 0", fOc, oc, 2, 1, nullptr, {}},
        {"NGC 2000: the second pair is the cluster", fOc, oc, 3, 2000, nullptr, {3}},
        {"'OCL 352.5'", fOc, oc, 5, 0, "OCL 352.5", {2}},
        {"OCL '352.5'", fOc, oc, 5, 0, "352.5", {2}},
        {"OCL not stored", fOc, oc, 5, 0, "352.4", {}},
        {"OCL text 'OC': the skip stops at its end", fOc, oc, 5, 0, "OC", {}},
        {"OCL ignores the number", fOc, oc, 5, 352, nullptr, {}},
        {"kind 9 with '399': Collinder 399", fOc, oc, 9, 0, "399", {1}},
        {"Collinder 399 by number", fOc, oc, 9, 399, nullptr, {1}},
        {"Collinder number past the list", fOc, oc, 9, 400, nullptr, {}},
        {"kind 16 (Markarian) reads catalog 12", fOc, oc, 16, 0, "Markarian 6", {4}},
        {"kind 16, a number stored as none", fOc, oc, 16, 5, nullptr, {}},
        {"kind 53 (Raab) reads catalog 55: record 0", fOc, oc, 53, 1, nullptr, {0}},
        {"kind 54", fOc, oc, 54, 1, nullptr, {}},
        // Globular clusters.
        {"'Omega'", fGlob, glob, 1, 0, "Omega", {2}},
        {"'M 4'", fGlob, glob, 2, 0, "M 4", {3}},
        {"'NGC 5139'", fGlob, glob, 3, 0, "NGC 5139", {2}},
        {"'Pal 5'", fGlob, glob, 5, 0, "Pal 5", {3}},
        {"Palomar 4: globular 0", fGlob, glob, 5, 4, nullptr, {}},
        {"Terzan '2'", fGlob, glob, 6, 0, "2", {1}},
        {"discovery designation by prefix", fGlob, glob, 7, 0, "pyx", {3}},
        {"discovery designation not stored", fGlob, glob, 7, 0, "AM 1", {}},
        {"Messier of a globular as an open cluster", fOc, oc, 2, 4, nullptr, {}},
        // Dark nebulae.
        {"'Coalsack': record 0", fDn, dn, 1, 0, "Coal", {0}},
        {"common name entry 6", fDn, dn, 1, 6, nullptr, {2}},
        {"'B 33'", fDn, dn, 2, 0, "B 33", {2}},
        {"'B 33A'", fDn, dn, 2, 0, "B 33A", {2}},
        {"Barnard '33'", fDn, dn, 2, 0, "33", {2}},
        {"Barnard '33A'", fDn, dn, 2, 0, "33A", {2}},
        {"'B 33C': no such suffix", fDn, dn, 2, 0, "B 33C", {}},
        {"Barnard ignores the number", fDn, dn, 2, 33, nullptr, {}},
        {"'LDN 1234'", fDn, dn, 3, 0, "LDN 1234", {3}},
        {"LDN '1234'", fDn, dn, 3, 0, "1234", {3}},
        {"LDN stored as none", fDn, dn, 3, 0, "1233", {}},
        {"DC '291.0-00.5'", fDn, dn, 4, 0, "291.0-00.5", {4}},
        {"DC with a letter the table lacks", fDn, dn, 4, 0, "291.0-00.5B", {}},
        {"DC without a latitude", fDn, dn, 4, 0, "291.0", {}},
        {"globule, upper-cased", fDn, dn, 5, 0, "cb 4", {1}},
        {"globule not stored", fDn, dn, 5, 0, "CB 5", {}},
        {"kind 0", fDn, dn, 0, 0, "B 33", {}},
        {"kind 6", fDn, dn, 6, 0, "B 33", {}},
        // Galaxies.
        {"'Whirlpool'", fGal, gal, 1, 0, "whirl", {51}},
        {"common name of a galaxy group", fGal, gal, 1, 0, "Perseus", {}},
        {"'M 51'", fGal, gal, 2, 0, "M 51", {51}},
        {"'NGC 5194' found as a galaxy", fGal, gal, 3, 0, "NGC 5194", {51}},
        {"NGC 2000: the first pair is the galaxy", fGal, gal, 3, 2000, nullptr, {77}},
        {"'IC 342'", fGal, gal, 4, 0, "IC 342", {52}},
        {"'Arp 273'", fGal, gal, 5, 0, "Arp 273", {10}},
        {"Arp ignores the number", fGal, gal, 5, 273, nullptr, {}},
        {"'Markarian 988': two galaxies", fGal, gal, 6, 0, "Markarian 988", {12, 5089}},
        {"'PGC 12345'", fGal, gal, 7, 0, "PGC 12345", {13}},
        {"'MCG -3-12-5'", fGal, gal, 8, 0, "MCG -3-12-5", {14}},
        {"MCG '-3 12 5', the fallback format", fGal, gal, 8, 0, "-3 12 5", {14}},
        {"MCG '+7-26-12'", fGal, gal, 8, 0, "+7-26-12", {15}},
        {"MCG not stored", fGal, gal, 8, 0, "-3-12-4", {}},
        {"UGC 10638: ten galaxies fill three records", fGal, gal, 9, 0, "UGC 10638", {20, 21, 22}},
        {"UGC 10638A", fGal, gal, 9, 0, "10638A", {40}},
        {"'ESO 123 45B': two galaxies", fGal, gal, 10, 0, "ESO 123 45B", {30, 31}},
        {"ESO without the letter", fGal, gal, 10, 0, "ESO 123 45", {}},
        {"kind 11", fGal, gal, 11, 0, "Arp 273", {}},
        // Galaxy groups.
        {"'Perseus'", fGg, gg, 1, 0, "Perseus", {426}},
        {"'Abell 426' as kind 2", fGg, gg, 2, 0, "Abell 426", {426}},
        {"AGC number 426", fGg, gg, 2, 426, nullptr, {426}},
        {"AGC 4077", fGg, gg, 2, 0, "4077", {}},
        {"'HCG 92'", fGg, gg, 3, 0, "HCG 92", {4168}},
        {"HCG number 101", fGg, gg, 3, 101, nullptr, {}},
        {"kind 4", fGg, gg, 4, 0, "HCG 92", {}},
        // Quasars: the ObjectId is the record index + 1.
        {"'Twin Quasar'", fQso, qso, 1, 0, "Twin", {2}},
        {"common name by entry number", fQso, qso, 1, kTwinQuasar + 1, nullptr, {2}},
        {"'3C 273'", fQso, qso, 2, 0, "3C 273", {3}},
        {"'3C 273.0'", fQso, qso, 2, 0, "3C 273.0", {3}},
        {"discoverer designation not stored", fQso, qso, 2, 0, "3C 48", {}},
        {"'Q1234+1234'", fQso, qso, 3, 0, "Q1234+1234", {4}},
        {"coordinate name not stored", fQso, qso, 3, 0, "Q1234+1235", {}},
        {"kind 4", fQso, qso, 4, 0, "3C 273", {}},
        // Planetary nebulae.
        {"'Ring'", fPn, pn, 1, 0, "Ring", {10}},
        {"'M 57'", fPn, pn, 2, 0, "M 57", {10}},
        {"'NGC 5194' asked for as a planetary nebula", fPn, pn, 3, 0, "NGC 5194", {}},
        {"Abell '39'", fPn, pn, 5, 0, "39", {3}},
        {"Abell number 39", fPn, pn, 5, 39, nullptr, {3}},
        {"'Minkowski 1-2' as '1-2'", fPn, pn, 6, 0, "1-2", {4}},
        {"'He 2-5'", fPn, pn, 7, 0, "He 2-5", {5}},
        {"Haro '2-3'", fPn, pn, 8, 0, "2-3", {6}},
        {"Kohoutek '1-4'", fPn, pn, 9, 0, "1-4", {7}},
        {"Kohoutek ignores the number", fPn, pn, 9, 14, nullptr, {}},
        {"'PN G001.2+03.4' as '001.2+03.4'", fPn, pn, 10, 0, "001.2+03.4", {1}},
        {"'PK 123+04.5'", fPn, pn, 11, 0, "PK 123+04.5", {2}},
        {"'PK 123' asks for latitude -761", fPn, pn, 11, 0, "PK 123", {}},
        {"ARO '12': record 0", fPn, pn, 12, 0, "12", {0}},
        {"ESO '123-45'", fPn, pn, 13, 0, "123-45", {8}},
        {"discovery designation, upper-cased", fPn, pn, 14, 0, "vy 1-2", {9}},
        {"discovery designation by number", fPn, pn, 14, 9, nullptr, {9}},
        {"kind 15", fPn, pn, 15, 0, "vy 1-2", {}},
    };
    for (const FindRow& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string before = r.text ? r.text : "";
        std::string text = before;
        // The caller's three records and a guard record after them.
        ObjectRecord records[kMaxFoundRecords + 1];
        records[0] = Prepared(r.type, r.kind);
        for (int i = 1; i <= kMaxFoundRecords; ++i) ClearObjectRecord(&records[i]);
        // Replaces the cleared last record by a byte pattern. UGC 10638 names ten galaxies, so a
        // finder that filled a record for each would overwrite it.
        std::memset(&records[kMaxFoundRecords], 0x5A, sizeof(ObjectRecord));
        const ObjectRecord guard = records[kMaxFoundRecords];
        // The closing 0 asks for a search by number or text; with 1, as in later tests, the number
        // is an object identifier and the text is not used. The return value counts filled records
        // and not matches: it is 3 for the ten galaxies of UGC 10638.
        EXPECT_EQ(r.finder(r.number, r.text ? text.c_str() : nullptr, nullptr, nullptr, records, 0),
                  static_cast<int32_t>(r.ids.size()));
        EXPECT_EQ(text, before);  // the caller's text stays as it was
        EXPECT_EQ(std::memcmp(&records[kMaxFoundRecords], &guard, sizeof guard), 0);
        // The unary plus hands EXPECT_EQ a copy of the value, so no reference is bound to the
        // field itself, and a byte is printed as a number and not as a character.
        EXPECT_EQ(+records[0].objectType, r.type);
        EXPECT_EQ(+records[0].designationKind, r.kind);
        for (std::size_t i = 0; i < r.ids.size(); ++i) {
            const ObjectRecord& record = records[i];
            EXPECT_EQ(+record.objectId, r.ids[i]) << i;
            EXPECT_EQ(+record.objectType, r.type) << i;
            EXPECT_EQ(+record.designationKind, r.kind) << i;
            EXPECT_EQ(+record.catalogRa, ExpectedRa(r.type, r.ids[i])) << i;
            EXPECT_EQ(+record.catalogDec, ExpectedDec(r.type, r.ids[i])) << i;
        }
        // The class flags stay as the dispatch set them.
        EXPECT_EQ(+records[0].classFlags, ClassFlagsFromType(r.type, 0, 0, 0));
        // Records not filled keep what the dispatch left there.
        for (std::size_t i = r.ids.size() > 0 ? r.ids.size() : 1; i < kMaxFoundRecords; ++i)
            EXPECT_EQ(+records[i].objectType, 0) << i;
    }
}

TEST_F(DeepSkyFinder, FillsCarryMagnitudesAndSizes) {
    WriteCatalogs();
    // Read back through the catalog reader, because the surface brightness is not among the values
    // that the fixture sets.
    PlanetaryNebulaEntry ring{};
    {
        FILE* pln = OpenPlanetaryNebulaTable();
        ASSERT_NE(pln, nullptr);
        ASSERT_EQ(ReadPlanetaryNebulaRecord(pln, 10, &ring, kFieldAll), 1);
        std::fclose(pln);
    }
    // Makes sure of a real value: a surface brightness of 0 is filled in as an unknown magnitude,
    // and the comparison below would then say nothing about this field.
    ASSERT_GT(ring.surfaceBrightness, 0.0);
    ASSERT_LT(ring.surfaceBrightness, 99.0);
    const float none = kUnknownMagnitude;
    const float whirlpoolMajor = Arcminutes(694 / 62.0), whirlpoolMinor = Arcminutes(427 / 62.0);
    // Record 10 stores 1015 tenths of an arc second. One arc second is pi / 648000 radians, since
    // 180 x 3600 = 648000.
    const float ringSize = static_cast<float>(101.5 * kPi / 648000.0);
    struct Case {
        const char* what;
        ObjectFinder finder;
        uint8_t type;
        uint32_t id;
        // The display size follows the major axis where there is one. Without it a galaxy gets 1
        // arc minute and a galaxy group 1 degree, while a quasar and a planetary nebula of unknown
        // size stay at 0.
        float magnitude, second, major, minor, display;
    } cases[] = {
        {"galaxy with axes", FindGalaxyObjects, kObjectGalaxy, 51, 8.1f, 19.0f, whirlpoolMajor, whirlpoolMinor,
         whirlpoolMajor},
        {"galaxy without axes: 1 arc minute", FindGalaxyObjects, kObjectGalaxy, 10, 9.0f, 19.0f, 0, 0,
         0.00029088821611367166f},
        {"galaxy group with a size", FindGalaxyGroupObjects, kObjectGalaxyGroup, 426, 12.5f, none, Arcminutes(180.5), 0,
         Arcminutes(180.5)},
        {"galaxy group without a size: 1 degree", FindGalaxyGroupObjects, kObjectGalaxyGroup, 4168, 12.5f, none, 0, 0,
         0.01745329238474369f},
        {"quasar: no sizes", FindQuasarObjects, kObjectQuasar, 3, 12.2f, none, 0, 0, 0},
        {"planetary nebula: surface brightness, arc seconds", FindPlanetaryNebulaObjects, kObjectPlanetaryNebula, 10,
         10.0f, static_cast<float>(ring.surfaceBrightness), ringSize, 0, ringSize},
        {"planetary nebula of unknown size", FindPlanetaryNebulaObjects, kObjectPlanetaryNebula, 3, 9.3f, none, 0, 0,
         0},
        {"diffuse nebula", FindDiffuseNebulaObjects, kObjectDiffuseNebula, 5, 4.5f, none, Arcminutes(50.5), 0,
         Arcminutes(50.5)},
        {"open cluster", FindOpenClusterObjects, kObjectOpenCluster, 3, 1.9f, none, Arcminutes(110.3), 0,
         Arcminutes(110.3)},
        {"globular cluster", FindGlobularObjects, kObjectGlobularCluster, 2, 5.2f, none, Arcminutes(30.2), 0,
         Arcminutes(30.2)},
        {"dark nebula: its kind as magnitude", FindDarkNebulaObjects, kObjectDarkNebula, 3, 5.0f, none,
         Arcminutes(0.67), 0, Arcminutes(0.67)},
        {"globule: kind 10 as magnitude", FindDarkNebulaObjects, kObjectDarkNebula, 1, 10.0f, none, Arcminutes(3.0), 0,
         Arcminutes(3.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectRecord record = Prepared(c.type, 1);
        // These fields start at 1, so that a fill that skips one of them instead of writing 0 or
        // the unknown magnitude is noticed.
        record.secondMagnitude = 1.0f;
        record.minorAxis = 1.0f;
        record.displaySize = 1.0f;
        ASSERT_EQ(c.finder(c.id, "ignored", nullptr, nullptr, &record, 1), 1);
        EXPECT_EQ(+record.objectId, c.id);
        EXPECT_FLOAT_EQ(+record.magnitude, c.magnitude);
        EXPECT_FLOAT_EQ(+record.secondMagnitude, c.second);
        EXPECT_FLOAT_EQ(+record.majorAxis, c.major);
        EXPECT_FLOAT_EQ(+record.minorAxis, c.minor);
        EXPECT_FLOAT_EQ(+record.displaySize, c.display);
        if (c.major == 0.0f) {
            // The defaults are exact, and no size stays 0.
            EXPECT_EQ(+record.displaySize, c.display);
            EXPECT_EQ(+record.majorAxis, 0.0f);
        }
        // Without a site and a time no place of date is computed.
        EXPECT_EQ(+record.rightAscension, 0.0);
        // A J2000 place that was not computed shows as -1 and not as 0, which is a possible right
        // ascension.
        EXPECT_EQ(+record.j2000Ra, -1.0);
    }
}

TEST(DeepSkyFills, PlanetaryNebulaSizesThatAreNoAngle) {
    // None of these may reach the record as an angle. Infinity passes a test for being above 0 and
    // NaN fails every ordered comparison, so looking for negative values alone would not be
    // enough.
    const double sizes[] = {-1.0, -5.0, std::nan(""), INFINITY, -INFINITY, 0.0};
    for (double size : sizes) {
        PlanetaryNebulaEntry entry{};
        entry.size = size;
        entry.magnitude = 11.0;
        entry.surfaceBrightness = 0.0;
        ObjectRecord record;
        ClearObjectRecord(&record);
        record.majorAxis = record.displaySize = 7.0f;
        FillPlanetaryNebulaObject(nullptr, nullptr, &record, 4, &entry);
        EXPECT_EQ(+record.majorAxis, 0.0f) << size;
        EXPECT_EQ(+record.displaySize, 0.0f) << size;
        EXPECT_EQ(+record.minorAxis, 0.0f) << size;
        EXPECT_EQ(+record.secondMagnitude, kUnknownMagnitude) << size;  // a surface brightness of 0
        EXPECT_EQ(+record.objectId, 4u);
    }
    // Null arguments change nothing.
    ObjectRecord record;
    ClearObjectRecord(&record);
    const ObjectRecord before = record;
    FillPlanetaryNebulaObject(nullptr, nullptr, &record, 4, nullptr);
    FillGalaxyObject(nullptr, nullptr, &record, 4, nullptr);
    FillDarkNebulaObject(nullptr, nullptr, nullptr, 4, nullptr);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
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
    } cases[] = {{FindGalaxyObjects, kObjectGalaxy, 51},
                 {FindQuasarObjects, kObjectQuasar, 3},
                 {FindPlanetaryNebulaObjects, kObjectPlanetaryNebula, 10},
                 {FindGalaxyGroupObjects, kObjectGalaxyGroup, 426},
                 {FindDiffuseNebulaObjects, kObjectDiffuseNebula, 5},
                 {FindOpenClusterObjects, kObjectOpenCluster, 3},
                 {FindGlobularObjects, kObjectGlobularCluster, 2},
                 {FindDarkNebulaObjects, kObjectDarkNebula, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(+c.type);
        ObjectRecord record = Prepared(c.type, 1);
        ASSERT_EQ(c.finder(c.id, nullptr, &site, &time, &record, 1), 1);
        ObjectRecord expected;
        ClearObjectRecord(&expected);
        // The expected record gets its catalog place by hand and then goes through the two place
        // functions. With the same inputs and the same steps, the results can be compared exactly
        // and not just within a tolerance.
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
        // Without this, the comparisons above would also hold if neither side had computed a
        // place.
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
        // Counts from 0 for open clusters and for diffuse, dark and planetary nebulae, and from 1
        // for galaxies, galaxy groups, globulars and quasars. Four quasar records thus make 1 to 4
        // valid, while five dark nebulae end at 4. Read as a signed number, 0xFFFFFFFF is -1, so
        // it must be refused and not turned into a file position.
        uint32_t id;
        int32_t result;
    } cases[] = {
        {"0-based record 0", FindOpenClusterObjects, kObjectOpenCluster, 0, 1},
        {"0-based last record", FindDarkNebulaObjects, kObjectDarkNebula, 4, 1},
        {"past the table", FindDarkNebulaObjects, kObjectDarkNebula, 5, 0},
        {"1-based identifier 0", FindGlobularObjects, kObjectGlobularCluster, 0, 0},
        {"galaxy 0", FindGalaxyObjects, kObjectGalaxy, 0, 0},
        {"galaxy group 0", FindGalaxyGroupObjects, kObjectGalaxyGroup, 0, 0},
        {"galaxy group past the table", FindGalaxyGroupObjects, kObjectGalaxyGroup, 4177, 0},
        {"quasar 0 would read record -1", FindQuasarObjects, kObjectQuasar, 0, 0},
        {"quasar 1 is record 0", FindQuasarObjects, kObjectQuasar, 1, 1},
        {"quasar past the table", FindQuasarObjects, kObjectQuasar, 5, 0},
        {"quasar 0xFFFFFFFF", FindQuasarObjects, kObjectQuasar, 0xFFFFFFFFu, 0},
        {"planetary nebula record 0", FindPlanetaryNebulaObjects, kObjectPlanetaryNebula, 0, 1},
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
    // Quasar ObjectId 1 reads record 0, and keeps its identifier.
    ObjectRecord first = Prepared(kObjectQuasar, 1);
    ASSERT_EQ(FindQuasarObjects(1, nullptr, nullptr, nullptr, &first, 1), 1);
    EXPECT_EQ(+first.objectId, 1u);
    EXPECT_EQ(+first.catalogRa, ExpectedRa(kObjectQuasar, 1));
    EXPECT_FLOAT_EQ(+first.magnitude, 12.0f);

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
        {"AGC", FindGalaxyGroupObjects, kObjectGalaxyGroup, 2},
        {"PN Abell", FindPlanetaryNebulaObjects, kObjectPlanetaryNebula, 5},
        {"PN discovery designation", FindPlanetaryNebulaObjects, kObjectPlanetaryNebula, 14},
    };
    for (const NumberCase& c : numbers) {
        for (uint32_t n : {2147483648u, 0xFFFFFFFFu}) {
            ObjectRecord record = Prepared(c.type, c.kind);
            // The text "5" would find something: Palomar 5 is in the tables. A finder that fell
            // back to the text when the number is too large would return 1 there.
            EXPECT_EQ(c.finder(n, "5", nullptr, nullptr, &record, 0), 0) << c.what << " " << n;
        }
    }
    // Both requests name an existing object, cluster 3 and Barnard 33, so the null record is the
    // only reason for the 0.
    EXPECT_EQ(FindOpenClusterObjects(3, nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(FindDarkNebulaObjects(0, "B 33", nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(DeepSkyFinder, MissingAndBrokenTablesFindNothing) {
    WriteCatalogs();
    // The main table cut inside the record found.
    Write("small/oc.bin", std::string(3 * 36 + 20, '\0'));
    // M 45 leads to record 3, which starts at byte 3 x 36 = 108. Only 20 of its 36 bytes are left,
    // so the search gets through the cross table and fails at the main table.
    ObjectRecord cut = Prepared(kObjectOpenCluster, 2);
    EXPECT_EQ(FindOpenClusterObjects(45, nullptr, nullptr, nullptr, &cut, 0), 0);
    std::remove("small/oc.bin");
    ObjectRecord missing = Prepared(kObjectOpenCluster, 2);
    EXPECT_EQ(FindOpenClusterObjects(45, nullptr, nullptr, nullptr, &missing, 0), 0);

    // Several galaxies: the second cannot be read, so none is found.
    Write("main/gal.bin", std::string(5088 * 53 + 10, '\0'));
    // Galaxy 12 can be read, but 5089 starts at byte 5088 x 53 and has only 10 bytes. The result
    // must be 0 and not 1: the galaxies of one number are found together or not at all.
    ObjectRecord pair[kMaxFoundRecords];
    for (ObjectRecord& r : pair) ClearObjectRecord(&r);
    pair[0].objectType = kObjectGalaxy;
    pair[0].designationKind = kGalaxyMarkarian;
    EXPECT_EQ(FindGalaxyObjects(0, "Markarian 988", nullptr, nullptr, pair, 0), 0);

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
    // The tables have just been written again, so the zeros that follow come from the unset
    // folders and not from a missing file.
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
        // Identifier 1 exists in all four tables, so this search would succeed too if the folders
        // were set.
        EXPECT_EQ(c.finder(1, nullptr, nullptr, nullptr, &byId, 1), 0) << +c.type;
    }
}

TEST_F(DeepSkyFinder, MessierNgcIcLookup) {
    WriteCatalogs();
    struct Case {
        const char* what;
        int kind, number, letter, expectedClass;
        // The object number within the class asked for, or 0 for none. An entry that names object
        // 0, such as M 1, therefore reads as not found.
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
    // IC 683 with letter 5 gives galaxy 34807 although the IC table written here ends at 434, so
    // this answer does not come from the file. The rows past a table ask for open clusters because
    // that is class 0, the class that zeroed bytes would seem to name.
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
        -1, 54, 0,  1,  -1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
        24, 25, 28, 29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 44, 45, 46, 47, 48, 49, 50, 51, 52, 55,
    };
    // The range goes beyond the map at both ends: kinds -1, 0 and 54 to 56 must give -1, just as
    // kinds 1 and 5 do, which have no catalog. The first array element only lets a kind serve as
    // the index.
    for (int value = -1; value <= 56; ++value) {
        const int expected = value >= 1 && value <= 53 ? catalogs[value] : -1;
        EXPECT_EQ(OpenClusterCatalogFromKind(value), expected) << "kind " << value;
        // The way back is searched from kind 6 up. Kinds 2, 3 and 4 do have catalogs, 54, 0 and 1,
        // but from those the expected kind is 0. Catalog 12 leads back to kind 16.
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
        {"Abell 426", 1, 426}, {"426", 1, 426}, {"HCG  92", 1, 92}, {"A 12x", 1, 12},        {"Abell", 0, 0},
        {"Abell x", 0, 0},     {"", 0, 0},      {nullptr, 0, 0},    {"A 99999999999", 0, 0}, {"A -5", 1, -5},
    };
    for (const Case& c : cases) {
        // Both readers follow the same rules, so one table serves them. A leading digit is read at
        // once, other texts behind their first blank, and what follows the number is ignored, as
        // in "A 12x". "A -5" gives -5, so checking the range is left to the user of the number.
        // The output is compared only on success.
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
        {"1-2", 1, 1, 2}, {"Minkowski 1-2", 1, 1, 2}, {"He 2-5", 1, 2, 5}, {"2-", 0, 0, 0},
        {"2", 0, 0, 0},   {"2 -5", 0, 0, 0},          {"He", 0, 0, 0},     {nullptr, 0, 0, 0},
    };
    // The dash must stand directly behind the first number, so "2 -5" fails while "He 2-5" passes
    // with its prefix. Half a pair counts as failure too: "2-" gives 0.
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
        {"001.2+03.4", 1, 1.2, 3.4},
        {"PN G001.2+03.4", 1, 1.2, 3.4},
        {"G 359.9-00.1", 1, 359.9, -0.1},
        {"pn g001.2+03.4", 0, 0, 0},
        {"PN 001.2+03.4", 0, 0, 0},
        {"001.2", 0, 0, 0},
        {"PN Ginf+1", 0, 0, 0},
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
    };
    // A prefix must end in a capital G, so "PN 001.2+03.4" fails. The sign between the values
    // belongs to the latitude: "G 359.9-00.1" gives 359.9 and -0.1. The C library's number readers
    // accept "inf", so a reader built on them has to refuse it separately.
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
        {"-3 12 5", 3, -3, 12, 5, 0},   // the fallback format
        {"+7-26-12", 3, 7, 26, 12, 0},  // a positive zone with its sign
        {"MCG +7-26-12", 3, 7, 26, 12, 0},
        {"7-26-12B", 4, 7, 26, 12, 2},
        {"7-26-12b", 4, 7, 26, 12, 2},
        {"7-26-12 ", 3, 7, 26, 12, 0},  // a blank is no suffix
        {"-3-12", 0, 0, 0, 0, 0},
        {"-3-70000-5", 0, 0, 0, 0, 0},
        {"-3--12-5", 0, 0, 0, 0, 0},
        {"MCG", 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0, 0},
    };
    // The result is the number of parts: 3, or 4 with a letter. In "-3-12-5" the first dash is the
    // sign of the zone and the others separate, so the extra sign in "-3--12-5" is refused. Blanks
    // separate as well, and the letter counts in either case: 12B and 12b both give 2.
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
        {"ESO 123 45B", 1, 123, 45, 2}, {"123 45", 1, 123, 45, 0},   {"ESO  123   45", 1, 123, 45, 0},
        {"ESO 123", 0, 0, 0, 0},        {"ESO 123-45", 0, 0, 0, 0},  {"ESO x 45", 0, 0, 0, 0},
        {"ESO 123 x", 0, 0, 0, 0},      {"ESO 70000 1", 0, 0, 0, 0}, {nullptr, 0, 0, 0, 0},
    };
    // Only blanks separate field and number here: "ESO 123-45" is refused, although the planetary
    // nebula search takes "123-45" for its own ESO kind. The letter is again an index, B giving 2.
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
        {"PK 123+04.5", 1, 123, 45},
        {"123+04.5", 1, 123, 45},
        {"PK 123-04.5", 1, 123, -45},
        {"PK 123 +04 .5", 1, 123, 45},
        {"PK 10-0.05", 1, 10, -1},
        {"PK 10+0.04", 1, 10, 0},
        {"PK 123", 1, 123, -761},
        {"PK 123+", 1, 123, -761},
        {"PK 123+x", 1, 123, -761},
        {"PK", 0, 0, -761},
        {"P", 0, 0, -761},
        {"PK x", 0, 0, -761},
        {nullptr, 0, 0, -761},
    };
    // The latitude is in tenths of a degree: +04.5 gives 45, -0.05 gives -1 and +0.04 gives 0. The
    // value -761 means that none was read, which is no failure as long as there is a longitude; a
    // search for "PK 123" then finds nothing. Both outputs are compared on failure too, so they
    // must be set in every case.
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
    // Bytes above 127 are negative where char is signed, and the ctype functions are undefined for
    // such values other than EOF, so a reader that uses them has to convert to unsigned char
    // first.
    const std::string odd = "PK \xff\xfe-\x80";
    // The results are not compared in this loop: the calls have to return and leave the text
    // unchanged. The outputs start without a value and are not read here.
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
