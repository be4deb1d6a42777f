// The instrument import's walk without windows: 1.x "instr.bin" files from
// the fixture writer converted into "user/instr.bin", whose expected bytes
// are laid out here from the fixture's values at the offsets of the new
// record; the eyepiece matching against the pool; the default instruments.
#include "shell/imports/import_instruments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "controls/table.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/list_dialog.h"
#include "resources/program.h"
#include "resources/shell_dialogs.h"
#include "shell/importlog/importlog.h"
#include "shell/listtab/listdlg.h"
#include "shell/winmain.h"
#include "tests/fixtures/program_run.h"
#include "tests/fixtures/scripted.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

// The parts add up to the record size: 31 bytes of header, two optics blocks of 4343 (to 8717),
// one byte, and the 32-byte name from 8718 to 8750.
constexpr std::size_t kRecord = 8750;
// An optics block has 101 bytes before its eyepieces, and the next field stands at 4301, which
// leaves 4200 bytes or 70 slots of 60. The last byte is at 4342.
constexpr std::size_t kOptics = 4343;

// The apparent field is given in degrees and stored in radians, while the pool fixtures hold
// degrees, so a value match has to convert. No pool in these tests has the id 999, so an id that
// was not replaced shows up in the comparison.
V1EyepieceFixture Eyepiece(const std::string& name, double focal, double fieldDegrees) {
    V1EyepieceFixture e;
    e.name = name;
    e.focalLength = focal;
    e.apparentField = fieldDegrees * kDegToRad;
    e.barlow = 2.0;
    e.mirrorDiagonal = 1;
    e.poolId = 999;  // replaced by the pool's id
    return e;
}

// What a kept 1.x eyepiece becomes: its 60 bytes with the name's trailing
// blanks turned into NULs (a name without NUL ends at byte 31) and the pool id.
std::string KeptEyepiece(const std::string& v1Record, std::size_t system, std::size_t slot, uint16_t poolId) {
    // In the 1.x record the optics blocks are 821 bytes apart after a 31-byte header, and the
    // eyepieces start 59 bytes into a block. Slot 2 of the finder is therefore at 31 + 821 + 59 +
    // 120 = 1031.
    std::string e = v1Record.substr(31 + 821 * system + 59 + 60 * slot, 60);
    // The name takes bytes 28 to 59 of the eyepiece, so the limit of 32 keeps the scan inside the
    // copied bytes when there is no NUL.
    std::size_t n = 0;
    while (n < 32 && e[28 + n] != '\0') ++n;
    // A full name loses its 32nd character to the NUL. Setting n to 31 makes the blank trimming
    // below start at the last character that is left.
    if (n == 32) e[28 + 31] = '\0', n = 31;
    while (n > 0 && e[28 + n - 1] == ' ') e[28 + --n] = '\0';
    // Only the id differs from the 1.x bytes besides the end of the name; the focal length, field
    // and other values stay those of the 1.x eyepiece even when the pool entry has different ones.
    PutU16(e, 26, poolId);
    return e;
}

// The slot is the eyepiece's place in the 1.x record. Its place in the new record is its index in
// the list that holds it, so dropped eyepieces leave no gap.
struct KeptSlot {
    std::size_t v1Slot;
    uint16_t poolId;
};

// The new record laid out from the fixture: kept lists the eyepieces kept
// per system, rows the default row (byte 30) and the current eyepiece of
// each system as they must come out.
std::string ExpectedRecord(const V1InstrumentFixture& f, const std::string& v1Record, uint16_t id,
                           const std::vector<std::vector<KeptSlot>>& kept, uint8_t defaultRow,
                           const std::vector<uint8_t>& current, const std::string& name) {
    // Starting from zeros makes unused eyepiece slots, the ends of text fields and the second
    // block of a one-system instrument part of the comparison: the import must leave them zero.
    std::string b(kRecord, '\0');
    PutU16(b, 0, id);
    // The limit keeps the loop below inside the two blocks and inside kept and current, which need
    // one entry per system.
    const uint8_t systems = f.systemCount > 2 ? 2 : f.systemCount;
    PutU8(b, 2, systems);
    PutU8(b, 3, f.displayUnit);
    PutU8(b, 4, f.binoculars ? 1 : 0);
    PutU8(b, 5, f.reflexSight);
    // Three floats fill bytes 6 to 17, and the twelve single bytes that follow fill 18 to 29,
    // directly before the default row at 30.
    for (int i = 0; i < 3; ++i) PutF32(b, 6 + 4 * i, f.rings[i]);
    for (int i = 0; i < 12; ++i) PutU8(b, 18 + i, f.ringExtra[i]);
    PutU8(b, 30, defaultRow);
    for (std::size_t k = 0; k < systems; ++k) {
        const V1OpticsFixture& o = k == 0 ? f.main : f.finder;
        // The blocks start at 31 and 4374; the test of the default instruments uses the second
        // number directly.
        const std::size_t at = 31 + kOptics * k;
        // Imported blocks begin with 1, whatever the fixture holds. The default instruments
        // further down have 2 for the main scope and 10 for the binoculars.
        PutU8(b, at, 1);
        PutF64(b, at + 1, o.aperture);
        PutF64(b, at + 9, o.focalLength);
        PutF64(b, at + 17, o.focalRatio);
        PutU8(b, at + 25, o.leftRight);
        PutU8(b, at + 26, o.upDown);
        // No fixture value goes here: the import is expected to leave 0.0, where the default
        // instruments have 0.5 or 1.0.
        PutF64(b, at + 27, 0.0);
        // The new field has 65 bytes, so a 32-character system name without a NUL is kept whole,
        // unlike the instrument name, which is cut to 31.
        PutText(b, at + 35, 65, o.name.substr(0, 32));
        PutU8(b, at + 100, static_cast<uint8_t>(kept[k].size()));
        // Kept eyepieces are packed from slot 0: with 1.x slots 0 and 2 kept, slot 2 moves to slot
        // 1 at offset 101 + 60 = 161 of the block.
        for (std::size_t s = 0; s < kept[k].size(); ++s)
            b.replace(at + 101 + 60 * s, 60, KeptEyepiece(v1Record, k, kept[k][s].v1Slot, kept[k][s].poolId));
        PutF64(b, at + 4301, o.limitingMagnitude);
        PutF64(b, at + 4309, o.maxMagnification);
        PutF64(b, at + 4317, o.dawesLimit);
        // This is an index into the packed eyepieces, not the 1.x slot, so the caller passes the
        // translated value, or 0 when the 1.x one was dropped or out of range.
        PutU8(b, at + 4325, current[k]);
        PutF64(b, at + 4326, o.magnification);
        PutF64(b, at + 4334, o.trueField);
        PutU8(b, at + 4342, o.lastByte);
    }
    // Imported instruments have 0 in this byte; the default telescope has 1.
    PutU8(b, 8717, 0);
    PutText(b, 8718, 32, name);
    return b;
}

// The header is the last id given out and then the record count, two bytes each. The two are
// independent: a store may end at id 9 and hold three records.
std::string StoreBytes(uint16_t lastId, const std::vector<std::string>& records) {
    std::string b;
    PutU16(b, 0, lastId);
    PutU16(b, 2, static_cast<uint16_t>(records.size()));
    for (const auto& r : records) b += r;
    return b;
}

// Each call reads the file again, so a test that wants to compare two states has to keep the first
// one in a string.
std::string Store() { return ReadFileBytes("user/instr.bin"); }

// A pool with a name entry, a value entry and stale bytes after the count.
const std::vector<EyepiecePoolFixture> kPool = {
    {"PLOSSL 25", 25.0f, 52.0f, 11}, {"Wide", 20.0f, 68.0f, 12}, {"Ortho 6", 6.0f, 45.0f, 13}};

// The base constructor runs first and makes the "user" folder these files need. The store must
// exist because the import does not create it. The pool is written as the shipped "eyep.bin"; a
// test that wants another pool writes "user/eyep.bin", which is then used instead. Constructors
// cannot use ASSERT_TRUE, hence EXPECT_TRUE.
class InstrumentImport : public ImportWalkTest {
protected:
    InstrumentImport() : ImportWalkTest(ImportV1InstrumentsCore) {
        EXPECT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 0, 0, {}));
        EXPECT_TRUE(WriteEyepiecePool("eyep.bin", kPool));
    }
};

// One instrument that takes the eyepiece matching through its three outcomes and has current and
// default rows that must be translated. Of its three eyepieces slots 0 and 2 are kept, with pool
// ids 11 and 12.
V1InstrumentFixture Reflector() {
    V1InstrumentFixture r;
    r.name = "Reflector 200";
    r.systemCount = 2;
    r.displayUnit = 3;
    r.reflexSight = 1;
    r.rings[0] = 0.01f;
    r.rings[1] = 0.03f;
    r.rings[2] = 0.07f;
    // The bytes run from 0x40 to 0x4B, all different, so a shifted or swapped copy fails the
    // comparison.
    for (int i = 0; i < 12; ++i) r.ringExtra[i] = static_cast<uint8_t>(0x40 + i);
    // 255 is past the three eyepieces, so the default row comes out as 0; the finder's 255 below
    // does the same.
    r.defaultEyepiece = 255;
    r.main.name = "Newtonian";
    r.main.aperture = 200.0;
    r.main.focalLength = 1200.0;
    r.main.focalRatio = 6.0;
    r.main.leftRight = 0;
    r.main.upDown = 1;
    // The focal length equals that of the pool's "PLOSSL 25", but the field of 40 degrees is far
    // from its 52, so only the name can match here.
    r.main.eyepieces = {Eyepiece("Plossl 25  ", 25.0, 40.0),  // by name: case and blanks differ
                        Eyepiece("Zoom", 12.0, 40.0),         // nowhere in the pool
                        Eyepiece("Generic", 20.0, 68.0)};     // by values
    // Slot 2 is the "Generic" eyepiece. With "Zoom" dropped before it, the expected current
    // eyepiece is 1.
    r.main.currentEyepiece = 2;
    r.main.lastByte = 0x77;
    r.finder.name = "Finder 8x50";
    r.finder.aperture = 50.0;
    r.finder.focalLength = 200.0;
    r.finder.focalRatio = 4.0;
    r.finder.currentEyepiece = 255;
    r.finder.magnification = 8.0;
    return r;
}

// Imports two instruments, with and without poisoned 1.x bytes, and then runs the same import
// again over the filled store.
TEST_F(InstrumentImport, AReflectorWithFinderIntoAnEmptyStore) {
    V1InstrumentFixture binoculars;
    binoculars.name = "Binoculars 10x50";
    binoculars.binoculars = 1;
    binoculars.main.name = "10x50";
    binoculars.main.magnification = 10.0;
    binoculars.defaultEyepiece = 0;
    const std::vector<V1InstrumentFixture> v1 = {Reflector(), binoculars};
    for (bool poison : {false, true}) {
        ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 0, 0, {}));
        // Without a user pool the import has to copy the shipped one again in each pass, which the
        // comparison of the two pool files at the end of the loop checks.
        fs::remove("user/eyep.bin");
        fs::remove("ferrimo.log");
        ResetImportLog();
        OpenImportLog();
        V1FileOptions options;
        options.poison = poison;
        ASSERT_TRUE(WriteV1Instruments("v1", v1, options));
        ImportCounters counters;
        // The check bytes go by position: byte 0 belongs to the first 1.x record, byte 1 to the
        // second.
        ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
        ExpectCounters(counters, 2, 2, 0);
        const std::string r0 = V1InstrumentRecordBytes(v1[0], poison);
        const std::string r1 = V1InstrumentRecordBytes(v1[1], poison);
        // The ids 1 and 2 follow the store's last id 0, and the header ends at 2. The current
        // eyepiece of the reflector goes from 2 to 1, and the finder, without eyepieces, gets 0.
        const std::string expected = StoreBytes(
            2, {ExpectedRecord(v1[0], r0, 1, {{{0, 11}, {2, 12}}, {}}, 0, {1, 0}, "Reflector 200"),
                ExpectedRecord(v1[1], r1, 2, {{}}, 0, {0}, "Binoculars 10x50")});
        EXPECT_EQ(Store(), expected) << "poison " << poison;
        EXPECT_EQ(Store().size(), 4u + 2 * kRecord);
        EXPECT_EQ(Log(), "Instrument: Warning, Zoom eyepiece not found in pool (skipped)\n");
        // The pool was seeded from the shipped one on the way.
        EXPECT_EQ(ReadFileBytes("user/eyep.bin"), ReadFileBytes("eyep.bin"));
    }

    // A second run finds both names: nothing new.
    const std::string before = Store();
    // The log and the store are deliberately left as the last pass made them, so both names are
    // now stored before the run starts.
    ImportCounters counters;
    ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
    ExpectCounters(counters, 0, 2, 2);
    EXPECT_EQ(Store(), before);
    EXPECT_EQ(FormatImportResult(1, counters), "Imported 0 of 2, 2 skipped");
    // The "Zoom" line stands only once, from the first run: an instrument whose name exists is
    // passed over before its eyepieces are matched.
    EXPECT_EQ(Log(),
              "Instrument: Warning, Zoom eyepiece not found in pool (skipped)\n"
              "Instrument: Warning Reflector 200 already exists (not added)\n"
              "Instrument: Warning Binoculars 10x50 already exists (not added)\n");
}

// None of the names is in the pool, so the values alone decide. Both must be close: "b" is a tenth
// off in focal length only and "c" a tenth off in field only, and each is dropped. "a" and "d" lie
// 0.05 above and below and are kept.
TEST_F(InstrumentImport, ValueMatchesAreWithinATenth) {
    ASSERT_TRUE(WriteEyepiecePool("user/eyep.bin", {{"Pool 25", 25.0f, 50.0f, 5}}));
    V1InstrumentFixture scope;
    scope.name = "Values";
    scope.main.eyepieces = {Eyepiece("a", 25.05, 50.05), Eyepiece("b", 25.1, 50.0), Eyepiece("c", 25.0, 50.1),
                            Eyepiece("d", 24.95, 49.95)};
    ASSERT_TRUE(WriteV1Instruments("v1", {scope}));
    ImportCounters counters;
    ASSERT_EQ(Run({1}, &counters), kImportCompleted);
    const std::string v1 = V1InstrumentRecordBytes(scope);
    // Both kept eyepieces carry id 5: one pool entry may serve several eyepieces of an instrument.
    EXPECT_EQ(Store(), StoreBytes(1, {ExpectedRecord(scope, v1, 1, {{{0, 5}, {3, 5}}}, 0, {0}, "Values")}));
    EXPECT_EQ(Log(),
              "Instrument: Warning, b eyepiece not found in pool (skipped)\n"
              "Instrument: Warning, c eyepiece not found in pool (skipped)\n");
}

// Checks that kept eyepieces close up and that the row numbers follow them. The kept 1.x slots 2,
// 4 and 9 become 0, 1 and 2.
TEST_F(InstrumentImport, TwelveEyepiecesOfWhichThreeMatch) {
    std::vector<EyepiecePoolFixture> pool;
    // Focal length and field are 1.0, far from the 30 to 41 and 60 of the eyepieces, so the
    // matches come from the names, upper case here and lower case there.
    for (int j : {2, 4, 9}) pool.push_back({"EP" + std::to_string(j), 1.0f, 1.0f, static_cast<uint16_t>(100 + j)});
    ASSERT_TRUE(WriteEyepiecePool("user/eyep.bin", pool));
    V1InstrumentFixture scope;
    for (int j = 0; j < 12; ++j) scope.main.eyepieces.push_back(Eyepiece("ep" + std::to_string(j), 30.0 + j, 60.0));
    scope.name = "Twelve";
    scope.defaultEyepiece = 4;       // kept: slot 1
    scope.main.currentEyepiece = 9;  // kept: slot 2
    // The copy is taken after the eyepieces are filled in, so both instruments keep the same three
    // and differ only in name and row numbers.
    V1InstrumentFixture dropped = scope;
    dropped.name = "Dropped";
    dropped.defaultEyepiece = 3;        // not kept: 0
    dropped.main.currentEyepiece = 12;  // past the rows: 0
    ASSERT_TRUE(WriteV1Instruments("v1", {scope, dropped}));
    ImportCounters counters;
    ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
    const std::vector<std::vector<KeptSlot>> kept = {{{2, 102}, {4, 104}, {9, 109}}};
    EXPECT_EQ(Store(),
              StoreBytes(2, {ExpectedRecord(scope, V1InstrumentRecordBytes(scope), 1, kept, 1, {2}, "Twelve"),
                             ExpectedRecord(dropped, V1InstrumentRecordBytes(dropped), 2, kept, 0, {0}, "Dropped")}));
    std::string lines;
    for (int j : {0, 1, 3, 5, 6, 7, 8, 10, 11})
        lines += "Instrument: Warning, ep" + std::to_string(j) + " eyepiece not found in pool (skipped)\n";
    // The whole block of nine warnings comes once per instrument, since each one is matched
    // against the pool anew.
    EXPECT_EQ(Log(), lines + lines);
}

TEST_F(InstrumentImport, ARecordWithCountsOutOfRangeIsDamagedAndPassedOver) {
    // The 1.x program writes 1 or 2 optical systems and at most 12
    // eyepieces: a record with more is damaged; it is passed over with its
    // line, and the walk goes on (the records before and after it are
    // imported).
    V1InstrumentFixture good = Reflector();
    good.name = "Good";
    V1InstrumentFixture after = Reflector();
    after.name = "After";
    V1InstrumentFixture systems = Reflector();
    systems.name = "Odd";
    systems.systemCount = 3;
    V1InstrumentFixture eyepieces = Reflector();
    // This sets the count alone; the list still has the three eyepieces of Reflector(), and the
    // import must refuse the record by its count.
    eyepieces.main.eyepieceCount = 13;
    struct Case {
        const V1InstrumentFixture* bad;
        const char* reason;
    } cases[] = {{&systems, "its number of optical systems 3 is outside 1 to 2"},
                 {&eyepieces, "its number of eyepieces 13 is outside 0 to 12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 0, 0, {}));
        // Each case needs an empty log, because the whole text is compared below.
        RestartLog();
        // The damaged record stands in the middle to show that the walk finds the start of the
        // next one. The log counts records from 0, so it is "record 1".
        ASSERT_TRUE(WriteV1Instruments("v1", {good, *c.bad, after}));
        ImportCounters counters;
        EXPECT_EQ(Run({1, 1, 1}, &counters), kImportCompleted);
        ExpectCounters(counters, 2, 3, 1);  // the damaged one counts as skipped
        EXPECT_EQ(counters.errors, 1);
        // The record count is the second 16-bit value of the store header.
        EXPECT_EQ(GetU16(Store(), 2), 2);
        // There are two "Zoom" lines for three records that contain that eyepiece: the counts are
        // checked before any eyepiece of the damaged record is looked up.
        EXPECT_EQ(Log(),
                  "Instrument: Warning, Zoom eyepiece not found in pool (skipped)\n"
                  "Instrument: error reading v1/instr.bin, record 1: " +
                      std::string(c.reason) +
                      "\n"
                      "Instrument: Warning, Zoom eyepiece not found in pool (skipped)\n");
    }
}

// Three kinds of name fill their 32 bytes here. The instrument and eyepiece names come out with 31
// characters and a NUL; the system name keeps all 32 in its wider field.
TEST_F(InstrumentImport, NamesWithoutTheirNul) {
    V1InstrumentFixture scope;
    scope.name = std::string(32, 'N');  // fills its field
    scope.main.name = std::string(32, 'O');
    scope.main.eyepieces = {Eyepiece(std::string(32, 'e'), 3.0, 3.0)};
    // The pool name has 31 letters, so it matches only if the eyepiece name is cut to 31 before
    // the comparison. The values 9.0 and 3.0 are too far apart to match instead.
    ASSERT_TRUE(WriteEyepiecePool("user/eyep.bin", {{std::string(31, 'E'), 9.0f, 9.0f, 4}}));
    ASSERT_TRUE(WriteV1Instruments("v1", {scope}, [] {
        V1FileOptions o;
        o.poison = true;
        return o;
    }()));
    // The second run shows that the 1.x name is cut before it is compared with the stored names;
    // with 32 characters it would not equal the stored 31 and would be added again.
    for (int run = 0; run < 2; ++run) {
        ImportCounters counters;
        ASSERT_EQ(Run({1}, &counters), kImportCompleted);
        if (run == 0) {
            ExpectCounters(counters, 1, 1, 0);
        } else {
            ExpectCounters(counters, 0, 1, 1);  // the stored name is found again
        }
    }
    // The bytes are made with the same poison setting as the file, since the expected eyepiece is
    // copied out of them.
    const std::string v1 = V1InstrumentRecordBytes(scope, true);
    EXPECT_EQ(Store(), StoreBytes(1, {ExpectedRecord(scope, v1, 1, {{{0, 4}}}, 0, {0}, std::string(31, 'N'))}));
    EXPECT_EQ(Log(), "Instrument: Warning " + std::string(31, 'N') + " already exists (not added)\n");
}

// The name check looks at the store as it was before the run, so two 1.x instruments of the same
// name are both added, while one that was already stored is skipped.
TEST_F(InstrumentImport, DuplicatesAreThoseStoredBeforeTheRun) {
    V1InstrumentFixture scope;
    scope.name = "Twin";
    V1InstrumentFixture other;
    other.name = "Stored";
    // The store starts with last id 7 and one record, so the two new records get 8 and 9.
    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 7, 1, {{7, 0, "Stored"}}));
    // The old record without the 4-byte header, to show that appending leaves it unchanged.
    const std::string stored = Store().substr(4);
    ASSERT_TRUE(WriteV1Instruments("v1", {scope, other, scope}));
    ImportCounters counters;
    ASSERT_EQ(Run({1, 1, 1}, &counters), kImportCompleted);
    ExpectCounters(counters, 2, 3, 1);
    const std::string v1 = V1InstrumentRecordBytes(scope);
    EXPECT_EQ(Store(), StoreBytes(9, {stored, ExpectedRecord(scope, v1, 8, {{}}, 0, {0}, "Twin"),
                                      ExpectedRecord(scope, v1, 9, {{}}, 0, {0}, "Twin")}));
    EXPECT_EQ(Log(), "Instrument: Warning Stored already exists (not added)\n");

    // Unchecked and past the check count: not counted at all.
    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 0, 0, {}));
    // Two check bytes for three records: "Twin" is unchecked, "Stored" is imported because the
    // store is empty again, and the third record has no check byte. That leaves a total of 1.
    ASSERT_EQ(Run({0, 1}, &counters), kImportCompleted);
    ExpectCounters(counters, 1, 1, 0);
}

TEST_F(InstrumentImport, StoreAndCheckFailures) {
    V1InstrumentFixture scope;
    scope.name = "Scope";
    ImportCounters counters;
    // This has to run before the 1.x file is written below: a missing 1.x file has its own result
    // and leaves the log empty.
    EXPECT_EQ(Run({1}, &counters), kImportNoV1File);
    EXPECT_EQ(Log(), "");
    ASSERT_TRUE(WriteV1Instruments("v1", {scope}));
    // The core is called directly because Run() takes its pointer and count from a vector; here
    // the pointer is null.
    EXPECT_EQ(ImportV1InstrumentsCore(nullptr, 0, &counters), kImportIncomplete);
    EXPECT_EQ(Log(), "Instrument: Internal error\n");
    // The import never creates the store.
    fs::remove("user/instr.bin");
    // The run stops before any record is stored, yet the counters still account for the one
    // checked instrument, so the result box can report it.
    EXPECT_EQ(Run({1}, &counters), kImportIncomplete);
    ExpectCounters(counters, 0, 1, 1);  // the checked instrument, not reached
    EXPECT_FALSE(fs::exists("user/instr.bin"));
    // The line says why, and what to do.
    EXPECT_EQ(Log(),
              "Instrument: Internal error\nInstrument: error opening instrument database\n"
              "Instrument: cannot open user/instr.bin: No such file or directory; make an instrument in the instrument "
              "dialogs first\n");

    // A store whose ids are used up refuses the append: skipped.
    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 65535, 0, {}));
    const std::string full = Store();
    ASSERT_EQ(Run({1}, &counters), kImportCompleted);
    ExpectCounters(counters, 0, 1, 1);
    EXPECT_EQ(Store(), full);
    EXPECT_TRUE(Log().ends_with("Instrument: error adding new instrument -> Scope\n"));
}

// A pool that cannot be opened or read ends the run, but what was stored before stays. "Plain"
// comes first and has no eyepieces, so it is stored in each case; "Scope" needs the pool and is
// not.
TEST_F(InstrumentImport, PoolFailuresEndTheImport) {
    V1InstrumentFixture plain;
    plain.name = "Plain";
    V1InstrumentFixture scope;
    scope.name = "Scope";
    scope.main.eyepieces = {Eyepiece("Ortho 6", 6.0, 45.0)};
    ASSERT_TRUE(WriteV1Instruments("v1", {plain, scope}));
    const std::string v1 = V1InstrumentRecordBytes(plain);
    const std::string onlyPlain = StoreBytes(1, {ExpectedRecord(plain, v1, 1, {{}}, 0, {0}, "Plain")});
    struct Case {
        const char* what;
        std::string pool;  // "user/eyep.bin"; empty: neither it nor a shipped one
        const char* line;
    };
    // The header announces three entries. The eyepiece looked for is the third one, so reading has
    // to go past the two entries that are present in the cases below.
    std::string header;
    PutU16(header, 0, 13);
    PutU16(header, 2, 3);
    const std::string entries = EyepiecePoolEntryBytes(kPool[0]) + EyepiecePoolEntryBytes(kPool[1]);
    const Case cases[] = {
        {"no pool", "", "Instrument: error opening eyepiece pool\n"},
        {"short header", header.substr(0, 3), "Instrument: error reading eyepiece pool\n"},
        {"count past the entries", header + entries, "Instrument: error reading eyepiece pool\n"},
        {"cut entry", header + entries + EyepiecePoolEntryBytes(kPool[2]).substr(0, 20),
         "Instrument: error reading eyepiece pool\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 0, 0, {}));
        fs::remove("eyep.bin");
        fs::remove("user/eyep.bin");
        if (!c.pool.empty()) {
            ASSERT_TRUE(WriteFileBytes("user/eyep.bin", c.pool));
        }
        fs::remove("ferrimo.log");
        ResetImportLog();
        OpenImportLog();
        ImportCounters counters;
        EXPECT_EQ(Run({1, 1}, &counters), kImportIncomplete);
        // The instrument at which the run ended counts as skipped, so imported and skipped still
        // add up to the total.
        ExpectCounters(counters, 1, 2, 1);
        EXPECT_EQ(Store(), onlyPlain);  // the instrument being built is not stored
        EXPECT_EQ(Log(), c.line);
    }

    // Stale bytes after the count are never matched.
    std::string stale;
    // The count says one entry, but a second follows, and it would match "Ortho 6" exactly. The
    // count, not the file size, must limit the search.
    PutU16(stale, 0, 13);
    PutU16(stale, 2, 1);
    stale += EyepiecePoolEntryBytes(kPool[0]) + EyepiecePoolEntryBytes(kPool[2]);
    ASSERT_TRUE(WriteFileBytes("user/eyep.bin", stale));
    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 0, 0, {}));
    ImportCounters counters;
    // "Plain" is left unchecked, so the only stored record is "Scope", and its eyepiece count can
    // be read at a fixed place.
    EXPECT_EQ(Run({0, 1}, &counters), kImportCompleted);
    ExpectCounters(counters, 1, 1, 0);
    // 4 bytes of store header, 31 of record header and 100 within the first optics block lead to
    // the eyepiece count.
    EXPECT_EQ(Store()[4 + 131], 0);  // no eyepiece kept
    EXPECT_TRUE(Log().ends_with("Instrument: Warning, Ortho 6 eyepiece not found in pool (skipped)\n"));
}

// The source is changed too: it loses its trailing blanks but keeps its case. Bytes such as \xe9
// stay as they are, so the upper casing does not depend on a code page.
TEST(CopyUpperTrimmed, TrimsInPlaceAndUpperCasesAsciiOnly) {
    char name[] = "Plossl 25mm \xe9t\xe9  ";
    char out[33];
    CopyUpperTrimmed(out, sizeof out, name);
    EXPECT_STREQ(name, "Plossl 25mm \xe9t\xe9");
    EXPECT_STREQ(out, "PLOSSL 25MM \xe9T\xe9");
    char longer[] = "abcdef";
    // The size includes the NUL, so a size of 4 leaves room for three characters.
    CopyUpperTrimmed(out, 4, longer);
    EXPECT_STREQ(out, "ABC");
}

// These functions need only the "user" folder; no 1.x folder or import log is set up. Record()
// cuts one record out of the store by its position, after the 4-byte header.
class DefaultInstruments : public ::testing::Test {
protected:
    DefaultInstruments() { fs::create_directories("user"); }
    static std::string Record(std::size_t index) {
        return ReadFileBytes("user/instr.bin").substr(4 + kRecord * index, kRecord);
    }
    TempWorkDir dir_;
};

TEST_F(DefaultInstruments, TelescopeAndBinocularsAreStoredWithTheNextIds) {
    InstrumentRecord record;
    EXPECT_EQ(CreateDefaultTelescope(&record, "My Scope"), 0);  // no store: not created
    EXPECT_FALSE(fs::exists("user/instr.bin"));
    // The last id is 4 with no records, so the new ids 5 and 6 show that they follow the header
    // and not the record count.
    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 4, 0, {}));
    ASSERT_EQ(CreateDefaultTelescope(&record, "My Scope"), 1);
    EXPECT_EQ(record.id, 5);
    ASSERT_EQ(CreateDefaultBinoculars(&record, "My Binoculars"), 1);
    EXPECT_EQ(record.id, 6);

    const std::string scope = Record(0);
    std::string expected(kRecord, '\0');
    PutU16(expected, 0, 5);
    PutU8(expected, 2, 2);
    // The three ring values are 0.5, 2 and 4 degrees, turned into radians as doubles and only then
    // rounded to float, so that the bytes agree exactly.
    PutF32(expected, 6, static_cast<float>(0.5 * kDegToRad));
    PutF32(expected, 10, static_cast<float>(2.0 * kDegToRad));
    PutF32(expected, 14, static_cast<float>(4.0 * kDegToRad));
    PutU8(expected, 8717, 1);
    PutText(expected, 8718, 32, "My Scope");
    // The optics blocks come from the optics initialiser: compare their named
    // fields here and the rest of the record byte for byte.
    std::string outside = scope;
    // Both blocks, bytes 31 to 8716, are blanked in a copy, so the rest of the record can be
    // compared whole while the original is still there for the checks below.
    outside.replace(31, 2 * kOptics, 2 * kOptics, '\0');
    EXPECT_EQ(outside, expected);
    EXPECT_EQ(scope[31], 2);
    EXPECT_EQ(GetF64(scope, 31 + 1), 25.4);
    EXPECT_EQ(GetF64(scope, 31 + 9), 25.4);
    // The ratio is focal length over aperture: 25.4 / 25.4 = 1 here, and 152.4 / 29.972 = 5.0847
    // for the finder below.
    EXPECT_EQ(GetF64(scope, 31 + 17), 1.0);
    EXPECT_EQ(GetF64(scope, 31 + 27), 0.5);
    EXPECT_EQ(scope.substr(31 + 35, 11), std::string("Main Scope\0", 11));
    EXPECT_EQ(scope[31 + 100], 0);
    EXPECT_EQ(scope[4374], 1);
    EXPECT_DOUBLE_EQ(GetF64(scope, 4374 + 1), 29.972);
    EXPECT_DOUBLE_EQ(GetF64(scope, 4374 + 9), 152.4);
    EXPECT_DOUBLE_EQ(GetF64(scope, 4374 + 17), 5.084745762711864);
    EXPECT_EQ(GetF64(scope, 4374 + 27), 1.0);
    EXPECT_EQ(scope.substr(4374 + 35, 7), std::string("Finder\0", 7));
    // 8700 is 4374 + 4326, the magnification in the finder's block.
    EXPECT_EQ(GetF64(scope, 8700), 6.0);

    const std::string binoculars = Record(1);
    EXPECT_EQ(GetU16(binoculars, 0), 6);
    EXPECT_EQ(binoculars[2], 1);
    EXPECT_EQ(binoculars[4], 1);
    EXPECT_EQ(static_cast<uint8_t>(binoculars[31]), 10);
    EXPECT_EQ(GetF64(binoculars, 31 + 1), 50.0);
    EXPECT_EQ(GetF64(binoculars, 31 + 17), 1.0);
    EXPECT_EQ(GetF64(binoculars, 31 + 27), 1.0);
    EXPECT_EQ(GetF64(binoculars, 31 + 4326), 7.0);
    // The value is 50/7 degrees, about 7.143, in radians.
    EXPECT_DOUBLE_EQ(GetF64(binoculars, 31 + 4334), 0.12466637514245212);
    EXPECT_EQ(binoculars.substr(31 + 35, 11), std::string("Binoculars\0", 11));
    // Binoculars have one optical system, so the second block must be entirely zero.
    EXPECT_EQ(binoculars.substr(4374, kOptics), std::string(kOptics, '\0'));
    // The text contains NULs, so its length of 15 is given: the zero byte at 8717, thirteen
    // characters and the closing NUL.
    EXPECT_EQ(binoculars.substr(8717, 15), std::string("\0My Binoculars\0", 15));
}

// ---- The Instruments tab, end to end ----

// The program folders with an instrument store and the pool above.
Nv2SeedOptions InstrumentSeed() {
    Nv2SeedOptions seed;
    // The seed has to provide the store, since an import into a missing one ends with the error
    // box.
    seed.userInstruments = true;
    seed.eyepieces = kPool;
    return seed;
}

class InstrumentTab : public ImportTabTest {
protected:
    InstrumentTab() : ImportTabTest(InstrumentSeed()) {}
    // The program started, the 1.x folder accepted and the Instruments tab opened.
    static void ScriptOpenInstrumentsTab() {
        // These calls only queue steps; they are carried out in this order once RunFerrimo() runs,
        // so a test adds its own steps after them and starts the program last.
        PrepareProgramRun();
        ScriptAcceptV1Folder();
        ScriptSelectTab("FERRIMO", kMainTabControlId, 1);
    }
};

// Runs two imports in one program session with one instrument unchecked. The second must find the
// names stored by the first.
TEST_F(InstrumentTab, ImportCheckedTwice) {
    V1InstrumentFixture binoculars;
    binoculars.name = "Binoculars 7x35";
    binoculars.binoculars = 1;
    binoculars.main.name = "7x35";
    V1InstrumentFixture unwanted;
    unwanted.name = "Old Refractor";
    // The file order differs from the table, which shows the names sorted: the reflector is first
    // here and in row 2 there.
    const std::vector<V1InstrumentFixture> v1 = {Reflector(), unwanted, binoculars};
    ASSERT_TRUE(WriteV1Instruments("v1", v1));
    ScriptedUi ui;
    // Being static, the variable can be set by the lambda without a capture. It keeps the window
    // handle for the comparison with the box owners after the program has ended.
    static HWND mainWindow;
    ScriptOpenInstrumentsTab();
    ScriptCall([] {
        mainWindow = MainWindow;
        EXPECT_EQ(CurrentTab, 1);
        EXPECT_EQ(Row(0), "Binoculars 7x35\tBinoculars");
        EXPECT_EQ(Row(1), "Old Refractor\tTelescope");
        EXPECT_EQ(Row(2), "Reflector 200\tTelescope");
    });
    // Rows start out checked, so this click clears "Old Refractor", and 2 instruments remain to
    // import.
    ScriptClickTableCheck(1);
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);

    // Ids are given in the order of the 1.x file and not of the table: the reflector gets 1
    // although it is shown last.
    EXPECT_EQ(
        Store(),
        StoreBytes(2, {ExpectedRecord(v1[0], V1InstrumentRecordBytes(v1[0]), 1, {{{0, 11}, {2, 12}}, {}}, 0, {1, 0},
                                      "Reflector 200"),
                       ExpectedRecord(v1[2], V1InstrumentRecordBytes(v1[2]), 2, {{}}, 0, {0}, "Binoculars 7x35")}));
    EXPECT_EQ(ReadFileBytes("ferrimo.log"),
              "Instrument: Warning, Zoom eyepiece not found in pool (skipped)\n"
              "Instrument: Warning Reflector 200 already exists (not added)\n"
              "Instrument: Warning Binoculars 7x35 already exists (not added)\n");
    const auto& boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Imported 2 of 2, 0 skipped");
    EXPECT_EQ(boxes[1].text, "Imported 0 of 2, 2 skipped");
    for (const auto& box : boxes) {
        EXPECT_EQ(box.owner, mainWindow);
        EXPECT_EQ(box.title, "Ferrimo Message");
    }
}

// Two failures in one session: the first import finds no store; the second finds a store but no
// pool.
TEST_F(InstrumentTab, WithoutTheStoreOrThePoolTheErrorBoxShows) {
    V1InstrumentFixture scope = Reflector();
    ASSERT_TRUE(WriteV1Instruments("v1", {scope}));
    fs::remove("user/instr.bin");
    ScriptedUi ui;
    ScriptOpenInstrumentsTab();
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    // This runs between the two imports, after the first box is closed. Making the store lets the
    // second import get as far as the pool.
    ScriptCall([] {
        ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 0, 0, {}));
        fs::remove("eyep.bin");
    });
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
    EXPECT_EQ(ReadFileBytes("ferrimo.log"),
              "Instrument: error opening instrument database\nInstrument: cannot open user/instr.bin: No such file or "
              "directory; make an instrument in the instrument dialogs first\n"
              "Instrument: error opening eyepiece pool\n");
    // The second import stored nothing and used no id, so the header still reads 0 and 0.
    EXPECT_EQ(Store(), StoreBytes(0, {}));
    const auto& boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The checked instrument counts, as not imported.
    for (const auto& box : boxes)
        EXPECT_EQ(box.text,
                  "An error occurred during import. See the ferrimo.log file for details.\r\n"
                  "Imported 0 of 1, 1 skipped");
}

// A 1.x file with no records differs from a missing store or pool: the import completes, logs
// nothing and reports zeros in the normal box.
TEST_F(InstrumentTab, AnEmptyTelescopeListImportsNothingWithoutAnError) {
    ASSERT_TRUE(WriteV1Instruments("v1", {}));
    ScriptedUi ui;
    static HWND mainWindow;
    ScriptOpenInstrumentsTab();
    ScriptCall([] {
        mainWindow = MainWindow;
        EXPECT_TRUE(Rows().empty());
    });
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
    EXPECT_EQ(ReadFileBytes("ferrimo.log"), "");
    EXPECT_EQ(Store(), StoreBytes(0, {}));
    ExpectBoxes(mainWindow, {"Imported 0 of 0, 0 skipped"});
}

TEST(ListTables, OnlyRecordsThatReadAreListed) {
    TempWorkDir dir;
    ScriptedUi ui;
    fs::create_directories("v1");
    SetV1Folder("v1");
    // The Table's window class has to be registered before a dialog that contains one can be
    // created.
    RegisterTableClass(ProgramInstance());
    static const DialogTemplate kHost = {"Host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 180, "", nullptr, 0, nullptr, 0};
    HWND host = CreateDialogIndirectParamA(ProgramInstance(), &kHost, nullptr, nullptr, 0);
    ASSERT_NE(host, nullptr);
    HWND dialog = CreateDialogIndirectParamA(ProgramInstance(), &kListDialogTemplate, host, ListDlgProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND table = GetDlgItem(dialog, kListTableId);
    auto rows = [&] { return static_cast<int>(SendDlgItemMessageA(table, kTableListId, LB_GETCOUNT, 0, 0)); };

    // Count 3, the file cut inside the third record.
    V1InstrumentFixture a, b, c;
    a.name = "A";
    b.name = "B";
    c.name = "C";
    V1FileOptions cut;
    // The third record starts at 4 + 2 * 1705 = 3414, and the file ends 100 bytes into it, at
    // 3514.
    cut.cutAt = 4 + 1705 * 2 + 100;
    ASSERT_TRUE(WriteV1Instruments("v1", {a, b, c}, cut));
    FillInstrumentTable(dialog);
    EXPECT_EQ(rows(), 2);
    // The check array follows the rows that were listed, 2, and not the 3 the file announces.
    EXPECT_EQ(SendMessageA(table, TableGetCheckCount, 0, 0), 2);
    // The item data of a row is the index of its record in the 1.x file.
    EXPECT_EQ(SendMessageA(table, LB_GETITEMDATA, 1, 0), 1);

    // Count 5 of 3 sites: the three that read.
    V1FileOptions more;
    // The count in the header is larger than the number of sites written, so reading stops at the
    // end of the file.
    more.count = 5;
    ASSERT_TRUE(WriteV1Locations(
        "v1", {SiteFixture("X", 1, 1, 0, 6, 0), SiteFixture("Y", 1, 1, 0, 6, 0), SiteFixture("Z", 1, 1, 0, 6, 0)},
        more));
    FillLocationTable(dialog);
    EXPECT_EQ(rows(), 3);
    const uint8_t* checks = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    ASSERT_NE(checks, nullptr);
    EXPECT_EQ(SendMessageA(table, TableGetCheckCount, 0, 0), 3);
    // Each check is 0 or 1, so a sum of 3 means that the fill has checked every row.
    EXPECT_EQ(checks[0] + checks[1] + checks[2], 3);

    // No 1.x file: an empty table with its titles.
    fs::remove("v1/instr.bin");
    FillInstrumentTable(dialog);
    EXPECT_EQ(rows(), 0);
    char titles[64] = "";
    GetWindowTextA(table, titles, sizeof titles);
    EXPECT_STREQ(titles, "Instrument\tType");

    // A fresh list without rows has nothing to check: an empty check array.
    // With rows but without checks (the fill never made them) there is none.
    HWND fresh = CreateDialogIndirectParamA(ProgramInstance(), &kListDialogTemplate, host, ListDlgProc, 0);
    ASSERT_NE(fresh, nullptr);
    FillInstrumentTable(fresh);
    const uint8_t* got = nullptr;
    // Starting at -1 shows that the function itself sets the count to 0.
    int count = -1;
    GetListChecks(fresh, &got, &count);
    EXPECT_NE(got, nullptr);
    EXPECT_EQ(count, 0);
    // The row is added to the Table directly, past the fill function, so no check array is made
    // for it.
    SendDlgItemMessageA(fresh, kListTableId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Unchecked"));
    // The pointer still holds the value from the call before, so the null expected below must be
    // written by this call.
    GetListChecks(fresh, &got, &count);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(count, 0);
    // Destroying the host also destroys the dialogs created under it. The shell state is then
    // reset by hand, because this test has no fixture to do it.
    DestroyWindow(host);
    ResetShellState();
}

}  // namespace
