// The text imports of the supplemental stores, their line reader, and the
// filtered passes.
#include "catalogs/supplemental_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/precession.h"
#include "catalogs/supplemental.h"
#include "catalogs/textlines.h"
#include "files/disk/faultdisk.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/folder_state.h"
#include "tests/fixtures/text_lines.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// Runs text imports into the star and deep-sky stores and filtered passes over them, and checks
// the stored records, counters and returned identifiers. An import is a begin, repeated line calls
// until one returns 0, and an end; the helpers wrap that sequence and read the store back
// afterwards. The line reader is tested alone first, because the imports rely on it to cut lines
// into columns. Passes follow the same pattern, with progress marks mixed in between the matches.
// The tests share one text file name and the store files under user/, so those that import
// repeatedly delete the store between runs.
constexpr double kPi = 3.14159265358979323846;
const char kText[] = "import.txt";

class SupplementalImportTest : public UserStoreTest {};

// Column positions matter to the import: the name starts at column 2, and right ascension,
// declination, epoch and magnitude start at column 35, parted by single blanks.
std::string StarLine(const std::string& name, const std::string& fields) {
    return LineWithColumns({{0, "S"}, {2, name}, {35, fields}});
}

// The name starts one column later than in a star line, which leaves room for a prefix of two
// characters and a blank.
std::string DeepSkyLine(const std::string& prefix, const std::string& name, const std::string& fields) {
    return LineWithColumns({{0, prefix}, {3, name}, {35, fields}});
}

// Totals of one import, with the return value of each line call in order; a finished import
// therefore ends its results with 0.
struct Counts {
    uint32_t added = 0, replaced = 0, errors = 0, calls = 0;
    std::vector<int> results;
};

// Runs a whole star (or deep-sky) import of the text.
Counts Import(const std::string& text, bool deepSky = false, int32_t steps = 0) {
    WriteFileBytes(kText, text);
    Counts c;
    SupplementalTextImport state;
    const int begun = deepSky ? BeginSupplementalDeepSkyImport(&state, kText, steps)
                              : BeginSupplementalStarImport(&state, kText, steps);
    // A failed begin is reported here and the counts go back as zeros, so the line calls never run
    // on a state that was not set up.
    EXPECT_EQ(begun, 1);
    if (!begun) return c;
    for (;;) {
        const int more = deepSky ? ImportSupplementalDeepSkyLines(&state, &c.added, &c.replaced, &c.errors)
                                 : ImportSupplementalStarLines(&state, &c.added, &c.replaced, &c.errors);
        c.results.push_back(more);
        // The size limit ends the loop if the import never returns 0, so such a fault shows as a
        // failed check and not as a hanging test.
        if (!more || c.results.size() > 1000) break;
    }
    EXPECT_EQ(deepSky ? EndSupplementalDeepSkyImport(&state) : EndSupplementalStarImport(&state), 1);
    return c;
}

// Reads through the store's own functions, by position from 0. A record that cannot be read is
// left out, so callers that check the size notice it.
std::vector<SupplementalStarRecord> StoredStars() {
    std::vector<SupplementalStarRecord> stars;
    uint32_t count = 0;
    StoreStream store = OpenSupplementalStarStore(&count);
    for (uint32_t i = 0; i < count; ++i) {
        SupplementalStarRecord r;
        if (ReadSupplementalStarRecord(store.get(), &r, static_cast<int32_t>(i))) stars.push_back(r);
    }
    return stars;
}

std::vector<SupplementalDeepSkyRecord> StoredDeepSky() {
    std::vector<SupplementalDeepSkyRecord> objects;
    uint32_t count = 0;
    StoreStream store = OpenSupplementalDeepSkyStore(&count);
    for (uint32_t i = 0; i < count; ++i) {
        SupplementalDeepSkyRecord r;
        if (ReadSupplementalDeepSkyRecord(store.get(), &r, static_cast<int32_t>(i))) objects.push_back(r);
    }
    return objects;
}

// The field may fill its 33 bytes without a terminator, so the length is bounded instead of
// relying on a NUL.
std::string Name(const char* field) { return std::string(field, strnlen(field, 33)); }

// The record the import must give: the place precessed by the epoch's frame.
SupplementalStarRecord Expected(const char* name, double hours, double degrees, double epoch, int angleFrame,
                                double magnitude) {
    // Hours times pi / 12 and degrees times pi / 180 give radians: 5.5 h becomes about 1.4399 and
    // -12.5 degrees about -0.2182.
    double ra = hours * kPi * 0.08333333333333333;
    double dec = degrees * kPi * 0.005555555555555556;
    // An epoch of 0 stands for a place that is already J2000 in FK5 and is packed as it is. Other
    // epochs are carried to 0.0 centuries, which is J2000, from the given frame to FK5.
    if (epoch != 0.0) {
        PrecessionRecord p;
        InitPrecession(&p, CenturiesFromDecimalYear(epoch), 0.0, angleFrame, kFrameFk5);
        ApplyPrecession(&p, &ra, &dec, 0.0, 0.0, 0);
    }
    SupplementalStarRecord r;
    // Records are compared with memcmp, so bytes that the packing does not set, the identifier
    // among them, must be zero.
    std::memset(&r, 0, sizeof r);
    PackSupplementalStar(&r, name, ra, dec, magnitude);
    return r;
}

// ---- Line reader ----

TEST(TextLines, WholeLinesWithBlanksPastTheirEnd) {
    TempWorkDir dir;
    // Longer than the 255-byte buffer: 254 characters and the terminator are kept, while the
    // reported length is still 300 and tooLong is set. The rest of the line must be consumed too,
    // or it would come back as the next line.
    const std::string longLine(300, 'x');
    WriteFileBytes(kText, "abc\r\n" + longLine + "\nshort\n\nlast");
    UniqueFile file(PlatformFopen(kText, "r"));
    char buffer[255];
    TextLineInfo info;
    struct Expect {
        std::size_t length;
        bool tooLong;
        std::string text;
    } expected[] = {
        {3, false, "abc"}, {300, true, std::string(254, 'x')}, {5, false, "short"}, {0, false, ""}, {4, false, "last"}};
    // The order of the lines is part of the test: "short" is read into a buffer that just held 254
    // characters, and its column 10 must read as empty. The last line has no line end and still
    // counts as a line.
    for (const Expect& e : expected) {
        ASSERT_EQ(ReadTextLine(file.get(), buffer, sizeof buffer, &info), 1);
        EXPECT_EQ(info.length, e.length);
        EXPECT_EQ(info.tooLong, e.tooLong);
        EXPECT_EQ(std::string(buffer), e.text);
        // Nothing of the longer line before stays in the buffer.
        EXPECT_STREQ(TextLineField(buffer, info, 10), e.length > 10 ? buffer + 10 : "");
    }
    EXPECT_EQ(ReadTextLine(file.get(), buffer, sizeof buffer, &info), 0);

    // A NUL ends the line's text.
    WriteFileBytes(kText, std::string("ab\0cdef\n", 8));
    // The text is built with an explicit size of 8, as the literal would otherwise end at its NUL.
    // The line's length is 7 without the newline, but its text is only "ab", so column 3 reads as
    // empty although the file has a "c" there.
    UniqueFile nul(PlatformFopen(kText, "r"));
    ASSERT_EQ(ReadTextLine(nul.get(), buffer, sizeof buffer, &info), 1);
    EXPECT_EQ(info.length, 7u);
    EXPECT_EQ(info.textLength, 2u);
    EXPECT_STREQ(TextLineField(buffer, info, 3), "");
}

// ---- Star import ----

TEST_F(SupplementalImportTest, EachBadStarLineIsOneError) {
    const std::string good = "18:36:56 +38:47:01 J2000 0.03";
    // The cases spoil the good line in one respect at a time. Some limits follow from the stored
    // form: magnitudes are kept in hundredths in 16 bits, so 400 would need 40000, above 32767.
    // Right ascension has to be below 24 h, and declination may not pass 90 degrees even by a
    // second. The too long line has valid fields at its start and is refused for its length of 35
    // + 29 + 230 + 1 = 295 characters.
    struct Case {
        const char* what;
        std::string line;
    } cases[] = {
        {"blank name", StarLine("", good)},
        {"epoch 0", StarLine("Vega", "18:36:56 +38:47:01 0 0.03")},
        {"epoch J alone", StarLine("Vega", "18:36:56 +38:47:01 J 0.03")},
        {"declination the last field", StarLine("Vega", "18:36:56 +38:47:01")},
        {"no magnitude", StarLine("Vega", "18:36:56 +38:47:01 J2000")},
        {"blank magnitude", StarLine("Vega", "18:36:56 +38:47:01 J2000   ")},
        {"empty right ascension", StarLine("Vega", " +38:47:01 J2000 0.03")},
        {"two blanks before the declination", StarLine("Vega", "18:36:56  +38:47:01 J2000 0.03")},
        {"unreadable right ascension", StarLine("Vega", "18:36:56:10 +38:47:01 J2000 0.03")},
        {"right ascension of 24 h", StarLine("Vega", "24:00:00 +38:47:01 J2000 0.03")},
        {"negative right ascension", StarLine("Vega", "-1:00:00 +38:47:01 J2000 0.03")},
        {"declination beyond the pole", StarLine("Vega", "18:36:56 +90:00:01 J2000 0.03")},
        {"magnitude beyond its field", StarLine("Vega", "18:36:56 +38:47:01 J2000 400")},
        {"unreadable magnitude", StarLine("Vega", "18:36:56 +38:47:01 J2000 bright")},
        {"fields missing", LineWithColumns({{0, "S"}, {2, "Vega"}})},
        {"too long", StarLine("Vega", good + std::string(230, ' ') + "1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a store, so a record added wrongly by one case cannot hide in
        // or disturb the next.
        fs::remove("user/stellar.bin");
        const Counts counts = Import(JoinTextLines({c.line}));
        EXPECT_EQ(counts.errors, 1u);
        EXPECT_EQ(counts.added, 0u);
        EXPECT_TRUE(StoredStars().empty());
    }
    // The good line itself, as the file's first line, is imported.
    fs::remove("user/stellar.bin");
    // The control for the cases above: the unspoiled fields are accepted, so the errors come from
    // what each case changed.
    const Counts counts = Import(JoinTextLines({StarLine("Vega", good)}));
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.errors, 0u);
}

TEST_F(SupplementalImportTest, ShortLineAfterALongerOneTakesNothingFromIt) {
    // The second line ends before column 35. If text of the first line were still visible there,
    // "Short" would be stored with Vega's place and added would be 2.
    const Counts counts = Import(
        JoinTextLines({StarLine("Vega", "18:36:56 +38:47:01 J2000 0.03"), LineWithColumns({{0, "S"}, {2, "Short"}})}));
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.errors, 1u);
    ASSERT_EQ(StoredStars().size(), 1u);
}

TEST_F(SupplementalImportTest, EpochsArePrecessedWithTheirFrames) {
    // The letter picks the frame in either case: B gives FK4, J or no letter gives FK5. Year 2000
    // is left unprecessed only in FK5; "b2000" still goes through the conversion because its frame
    // differs.
    struct Case {
        const char* epoch;
        double year;  // 0: not precessed
        int frame;
    } cases[] = {
        {"J2000", 0.0, kFrameFk5},      {"j2000.0", 0.0, kFrameFk5},  {"2000", 0.0, kFrameFk5},
        {"B1950", 1950.0, kFrameFk4},   {"b2000", 2000.0, kFrameFk4}, {"1950", 1950.0, kFrameFk5},
        {"J1875.5", 1875.5, kFrameFk5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epoch);
        fs::remove("user/stellar.bin");
        // 5:30:00 is 5.5 h and -12:30:00 is -12.5 degrees, the values passed to Expected below.
        Import(JoinTextLines({StarLine("Star", std::string("5:30:00 -12:30:00 ") + c.epoch + " 4.25")}));
        const std::vector<SupplementalStarRecord> stored = StoredStars();
        ASSERT_EQ(stored.size(), 1u);
        const SupplementalStarRecord expected = Expected("Star", 5.5, -12.5, c.year, c.frame, 4.25);
        SupplementalStarRecord got = stored[0];
        // The store assigns the identifier, while the expected record has 0. It is cleared for the
        // byte comparison and checked separately.
        got.id = 0;
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
        EXPECT_EQ(uint32_t{stored[0].id}, 1u);
    }
    // The frames matter: B1950 and a Julian 1950 give other places.
    EXPECT_NE(Expected("S", 5.5, -12.5, 1950, kFrameFk4, 4).rightAscension,
              Expected("S", 5.5, -12.5, 1950, kFrameFk5, 4).rightAscension);
    // Precessing by fifty years has to change the place as well; otherwise the table above could
    // pass with an import that ignores the epoch.
    EXPECT_NE(Expected("S", 5.5, -12.5, 1950, kFrameFk5, 4).rightAscension,
              Expected("S", 5.5, -12.5, 0, kFrameFk5, 4).rightAscension);
}

TEST_F(SupplementalImportTest, CrlfAndLfFilesGiveTheSameStore) {
    // Five lines, three of them star lines: the comment and the lower-case "s" line are skipped
    // without an error. The second Vega has the name of the first and replaces it, which gives 2
    // added and 1 replaced.
    std::vector<std::string> lines = {
        "# my stars", StarLine("Vega", "18:36:56 +38:47:01 J2000 0.03"), "s lower case is no star line",
        StarLine("Deneb", "20:41:26 +45:16:49 B1950 1.25"), StarLine("Vega", "18:36:56 +38:47:01 J2000 0.05")};
    std::string stores[2];
    for (bool crlf : {false, true}) {
        fs::remove("user/stellar.bin");
        const Counts counts = Import(JoinTextLines(lines, crlf, !crlf));
        EXPECT_EQ(counts.added, 2u);
        EXPECT_EQ(counts.replaced, 1u);
        EXPECT_EQ(counts.errors, 0u);
        stores[crlf] = ReadFileBytes("user/stellar.bin");
    }
    EXPECT_EQ(stores[0], stores[1]);
    // 6 bytes ahead of two records of 47 make 100. A replacement that appended a third record
    // would give 147.
    EXPECT_EQ(stores[0].size(), 6u + 2 * 47);
}

TEST_F(SupplementalImportTest, OneCallHandlesLinesPerStepPlusOneStarLines) {
    // Comment lines alternate with star lines to show that only star lines count toward the share
    // of one call.
    std::vector<std::string> lines;
    for (int i = 0; i < 7; ++i) {
        lines.push_back("comment " + std::to_string(i));
        lines.push_back(StarLine("Star " + std::to_string(i), "1:00:00 +1:00:00 J2000 5"));
    }
    // No steps: one star line per step, two per call.
    Counts counts = Import(JoinTextLines(lines), false, 0);
    // Seven star lines at two per call: three calls take 2 each and return 1, the fourth takes the
    // last one, meets the end of the text and returns 0.
    EXPECT_EQ(counts.results, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(counts.added, 7u);

    // The state's counters and the estimate: 14 lines of about 9 and 69
    // characters; the first line gives 11 characters with its end and 2.
    fs::remove("user/stellar.bin");
    const std::string text = JoinTextLines(lines);
    WriteFileBytes(kText, text);
    SupplementalTextImport state;
    ASSERT_EQ(BeginSupplementalStarImport(&state, kText, 4), 1);
    // The file size over the assumed 12 characters a line estimates the number of lines, which is
    // then shared among the 4 steps. Both divisions drop their remainder.
    EXPECT_EQ(state.linesPerStep, static_cast<int32_t>(text.size() / 12 / 4));
    EXPECT_EQ(state.countAtStart, 0u);
    uint32_t added = 0;
    // The caller's counters are optional: null is accepted for the replaced and error counts, and
    // the state keeps its own totals.
    while (ImportSupplementalStarLines(&state, &added, nullptr, nullptr)) {}
    EXPECT_EQ(state.added, 7u);
    EXPECT_EQ(state.runningCount, 7u);
    // Comment lines are counted here, 7 + 7 = 14, and the value is negative once the import has
    // reached the end of the text.
    EXPECT_EQ(state.linesRead, -14);
    EXPECT_EQ(EndSupplementalStarImport(&state), 1);
    EXPECT_EQ(EndSupplementalStarImport(nullptr), 0);
}

TEST_F(SupplementalImportTest, BeginNeedsTheFileAndTheStore) {
    SupplementalTextImport state;
    EXPECT_EQ(BeginSupplementalStarImport(&state, "missing.txt", 1), 0);
    EXPECT_EQ(BeginSupplementalStarImport(nullptr, kText, 1), 0);
    WriteFileBytes(kText, "");
    // A directory in the place of the data file makes the opening of the store fail while the text
    // file itself is readable.
    fs::create_directory("user/stellar.bin");  // a store that does not open
    EXPECT_EQ(BeginSupplementalStarImport(&state, kText, 1), 0);
    // A begin that fails after finding the text must not keep it open in the state, as no end call
    // follows.
    EXPECT_FALSE(state.text);
    // An empty file imports nothing.
    fs::remove("user/stellar.bin");
    EXPECT_EQ(Import("").added, 0u);
}

TEST_F(SupplementalImportTest, TheImportEndsWithoutIndexes) {
    WriteSupplementalStarStore(1, {[] {
                                   V1StarFixture s;
                                   s.pid = 1;
                                   s.name = "Vega";
                                   return s;
                               }()});
    // Both indexes match the store before the import, and the import only replaces the one record.
    // They must still be gone at the end, so their removal does not depend on a new record being
    // added.
    WriteFileBytes("user/us_alpha.bin", NameIndexBytes({"Vega"}));
    WriteFileBytes("user/us_pid.bin", IdIndexBytes({1}, 1));
    const Counts counts = Import(JoinTextLines({StarLine("Vega", "18:36:56 +38:47:01 J2000 0.03")}));
    EXPECT_EQ(counts.replaced, 1u);
    EXPECT_FALSE(fs::exists("user/us_alpha.bin"));
    EXPECT_FALSE(fs::exists("user/us_pid.bin"));
}

// The whole import is one batch: a crash or a power loss at any write-side
// call ends, after the next start, as the store before the import (its
// indexes included) or as after it; a failed write loses only the record it
// was writing (each record one change), and the import says so.
TEST_F(SupplementalImportTest, AnImportEndsWholeOrNotAtAllAfterACrash) {
    // Does not use Import, whose expectations would fail the test on the very faults that are
    // injected here. Failures are folded into the result: 1 only for an import that ended well,
    // had no errors and left no index.
    auto runImport = [](bool deepSky) {
        SupplementalTextImport state;
        if (!(deepSky ? BeginSupplementalDeepSkyImport(&state, kText, 0)
                      : BeginSupplementalStarImport(&state, kText, 0)))
            return 0;
        uint32_t added = 0, replaced = 0, errors = 0;
        while (deepSky ? ImportSupplementalDeepSkyLines(&state, &added, &replaced, &errors)
                       : ImportSupplementalStarLines(&state, &added, &replaced, &errors)) {}
        const int ended = deepSky ? EndSupplementalDeepSkyImport(&state) : EndSupplementalStarImport(&state);
        // A clean import ends without indexes; one whose deletion failed is
        // left current, but is not the clean outcome.
        const FixedStoreLayout& layout = deepSky ? kSupplementalDeepSkyLayout : kSupplementalStarLayout;
        const bool indexed = fs::exists(layout.nameIndexPath) || fs::exists(layout.idIndexPath);
        return ended == 1 && errors == 0 && !indexed ? 1 : 0;
    };
    // Both stores go through the same faults; the layout supplies the paths and record offsets, so
    // the callbacks below differ only in their fixtures.
    for (const bool deepSky : {false, true}) {
        SCOPED_TRACE(deepSky ? "deep sky" : "stars");
        const FixedStoreLayout& layout = deepSky ? kSupplementalDeepSkyLayout : kSupplementalStarLayout;
        RunImportFaults(
            [&] {
                fs::create_directory("user");
                if (deepSky) {
                    DeepSkyFixture m57;
                    m57.id = 1;
                    m57.name = "M 57";
                    m57.type = 8;
                    WriteSupplementalDeepSkyStore(1, {m57});
                    WriteFileBytes(
                        kText,
                        JoinTextLines({DeepSkyLine("PN", "NGC 6543", "17:58:33 +66:37:59 J2000 8.1 0.4"),
                                       DeepSkyLine("G", "NGC 891", "02:22:33 +42:20:57 J2000 9.9 13.5 2.5 22")}));
                } else {
                    V1StarFixture vega;
                    vega.pid = 1;
                    vega.name = "Vega";
                    WriteSupplementalStarStore(1, {vega});
                    WriteFileBytes(kText, JoinTextLines({StarLine("Deneb", "20:41:26 +45:16:49 J2000 1.25"),
                                                         StarLine("Altair", "19:50:47 +08:52:06 J2000 0.77")}));
                }
                // The indexes describe the single record written before the import. They are part
                // of the starting state that a crash has to bring back.
                WriteFileBytes(layout.nameIndexPath, NameIndexBytes({deepSky ? "M 57" : "Vega"}));
                WriteFileBytes(layout.idIndexPath, IdIndexBytes({1}, 1));
            },
            [&] { return runImport(deepSky); },
            [&] {
                // A record after a failed one takes the identifier that one
                // would have had.
                return CountedRecordLines(layout.dataPath, static_cast<std::size_t>(layout.recordsBase),
                                          layout.countSize, layout.recordSize, layout.idOffset, layout.idSize);
            },
            BetweenRecordLines);
    }
}

// The import syncs once, at its end: as often for 40 stars as for 4.
TEST_F(SupplementalImportTest, AnImportSyncsOnlyAtItsEnd) {
    // Counts the syncs of one import of the given number of stars. The folder is emptied first, so
    // runs differ in the number of lines only, and the names are distinct so that each line adds a
    // record.
    auto syncsOf = [](int stars) {
        for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
        fs::create_directory("user");
        std::vector<std::string> lines;
        for (int i = 0; i < stars; ++i)
            lines.push_back(StarLine("Star " + std::to_string(i), "10:00:00 +10:00:00 J2000 5.5"));
        // Resets the counter after the folder is set up, so that only the import is counted.
        StoreFaultReset();
        const Counts counts = Import(JoinTextLines(lines));
        EXPECT_EQ(counts.added, static_cast<uint32_t>(stars));
        return StoreFaultSyncs();
    };
    // Each import makes the removal of the journal before it durable first:
    // one run before, so that both counted runs find one.
    syncsOf(4);
    const long few = syncsOf(4);
    // Without this check, two counts of zero would satisfy the comparison below although nothing
    // was ever synced.
    EXPECT_GT(few, 0);
    EXPECT_EQ(syncsOf(40), few);
}

// ---- Deep-sky import ----

TEST_F(SupplementalImportTest, DeepSkyLinesTakeTheFirstMatchingPrefix) {
    const std::string place = "0:42:44 +41:16:09 J2000 ";
    // Prefixes match in either case, unlike the S of a star line. "GG" gets its own type and is
    // not taken for "G", and "GX" matches nothing, so a single letter needs a blank after it. The
    // last two lines are skipped and are no errors.
    const std::vector<std::string> lines = {
        DeepSkyLine("G", "Andromeda", place + "3.4 190 60 35"),
        DeepSkyLine("GG", "Stephan", place + "13"),
        DeepSkyLine("gc", "Omega", place + "3.9 36.3"),
        DeepSkyLine("Q", "3C 273", place + "12.9"),
        DeepSkyLine("pn", "Ring", place + "8.8 1.4 1.0 -60"),
        DeepSkyLine("NE", "Orion", place + "4 400 60 0"),
        DeepSkyLine("DN", "Horsehead", place + "99"),
        DeepSkyLine("Oc", "Pleiades", place + "1.6"),
        "X  Nothing",
        "GX Nothing",
    };
    const Counts counts = Import(JoinTextLines(lines), true);
    EXPECT_EQ(counts.added, 8u);
    EXPECT_EQ(counts.errors, 0u);
    const std::vector<SupplementalDeepSkyRecord> stored = StoredDeepSky();
    // The loop below indexes the expected table by stored position, so a wrong count has to stop
    // the test here.
    ASSERT_EQ(stored.size(), 8u);
    // Values as stored: magnitudes and axes in hundredths, angles in tenths, so "3.4 190 60 35"
    // becomes 340, 19000, 6000 and 350. Fields left out at the end of a line are 0. Orion's axis
    // of 400 would be 40000 and is held at 32767 instead of being refused.
    struct Expect {
        const char* name;
        int type;
        int magnitude, major, minor, angle;
    } expected[] = {
        {"Andromeda", 6, 340, 19000, 6000, 350}, {"Stephan", 16, 1300, 0, 0, 0},
        {"Omega", 11, 390, 3630, 0, 0},          {"3C 273", 7, 1290, 0, 0, 0},
        {"Ring", 8, 880, 140, 100, -600},        {"Orion", 9, 400, 32767, 6000, 0},
        {"Horsehead", 17, 9900, 0, 0, 0},        {"Pleiades", 10, 160, 0, 0, 0},
    };
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(Name(stored[i].name), expected[i].name);
        EXPECT_EQ(stored[i].type, expected[i].type);
        EXPECT_EQ(int{stored[i].magnitude}, expected[i].magnitude);
        EXPECT_EQ(int{stored[i].majorAxis}, expected[i].major);
        EXPECT_EQ(int{stored[i].minorAxis}, expected[i].minor);
        EXPECT_EQ(int{stored[i].positionAngle}, expected[i].angle);
        EXPECT_EQ(uint32_t{stored[i].id}, static_cast<uint32_t>(i + 1));
    }
}

TEST_F(SupplementalImportTest, EachBadDeepSkyLineIsOneError) {
    const std::string place = "0:42:44 +41:16:09 J2000 ";
    // Magnitude and angle are refused when they do not fit, where a large axis is only cut to the
    // limit: an angle of 4000 would be 40000 tenths, and a magnitude of -400 would be -40000
    // hundredths. The last line begins with "G" and a blank, so it counts as an object line with
    // its fields missing and is not skipped.
    const std::string cases[] = {
        DeepSkyLine("G", "M31", place),          // no magnitude
        DeepSkyLine("G", "M31", place + "nan"),  // "%lf" reads it; it is no value
        DeepSkyLine("G", "M31", place + "3.4 inf"),
        DeepSkyLine("G", "M31", place + "3.4 -1"),        // negative axis
        DeepSkyLine("G", "M31", place + "3.4 1 1 4000"),  // angle beyond its field
        DeepSkyLine("G", "M31", place + "-400"),
        DeepSkyLine("G", "", place + "3.4"),
        DeepSkyLine("G", "M31", "0:42:44 +41:16:09 "),  // epoch missing
        LineWithColumns({{0, "G"}, {2, "M31 at column 2"}}),
    };
    for (const std::string& line : cases) {
        SCOPED_TRACE(line);
        fs::remove("user/uds.bin");
        const Counts counts = Import(JoinTextLines({line}), true);
        EXPECT_EQ(counts.errors, 1u);
        EXPECT_TRUE(StoredDeepSky().empty());
    }
}

// ---- Filtered passes ----

TimeContext J2000Time() {
    TimeContext t;
    std::memset(&t, 0, sizeof t);
    t.centuriesTt = 0.0;
    return t;
}

// Stars 1..n at RA i x 0.01 rad, Dec 0, magnitude i / 10.
void WriteStars(int n) {
    std::vector<V1StarFixture> stars;
    for (int i = 1; i <= n; ++i) {
        V1StarFixture s;
        s.pid = static_cast<uint32_t>(i);
        s.name = "S" + std::to_string(i);
        // Right ascension is stored as a fraction of the full circle scaled to 2147483647: star 5
        // at 0.05 rad becomes about 17.09 million. Magnitudes are in hundredths, so star 10 holds
        // 100 for 1.0.
        s.rightAscension = static_cast<int32_t>(std::lround(i * 0.01 / (2 * kPi) * 2147483647.0));
        s.magnitude = static_cast<int16_t>(i * 10);
        stars.push_back(s);
    }
    WriteSupplementalStarStore(static_cast<uint32_t>(n), stars);
}

// The results of a whole pass, "p" for a progress mark.
std::string Pass(double brightest, double faintest, uint16_t flags = 0, double radius = 0,
                 const ConstellationRect (*areas)[kScanAreaRects] = nullptr, const uint8_t* counts = nullptr,
                 int32_t areaCount = 0, const int32_t* cancel = nullptr) {
    SupplementalStarScan scan;
    const TimeContext time = J2000Time();
    // The centre is fixed at RA 0.05 rad and Dec 0, the place of star 5, and matters only when the
    // radius flag is set. A refused begin gives the text "no pass", distinct from the empty text
    // of a pass without matches.
    if (!BeginSupplementalStarScan(&scan, &time, 0.05, 0.0, radius, brightest, faintest, areas, counts, areaCount,
                                   flags, cancel))
        return "no pass";
    std::string out;
    // Bounds the pass at 1000 calls, far above the matches and marks of these small stores, so a
    // pass that never returns 0 ends in a failed comparison.
    for (int guard = 0; guard < 1000; ++guard) {
        char name[kSupplementalStarNameSize];
        double ra = 0, dec = 0, magnitude = 0;
        const int64_t r = NextSupplementalStarScanMatch(&scan, name, &ra, &dec, &magnitude);
        if (r == 0) break;
        out += r == kScanProgress ? std::string("p") : " " + std::to_string(r);
    }
    EXPECT_EQ(EndSupplementalStarScan(&scan), 1);
    return out;
}

TEST_F(SupplementalImportTest, PassMarksProgressEveryTwentiethAndResumesWithTheSameRecord) {
    WriteStars(45);  // a step of 2 records
    // 45 / 20 gives a step of 2 records. The text starts " 1 2 3p 4 5p 6 7p 8": each mark comes
    // before an even record from 4 on, and the next call returns that very record. A pass that
    // moved on after a mark would lose the even ones.
    std::string expected = " 1 2 3";
    for (int i = 4; i <= 45; ++i) expected += (i % 2 == 0 ? "p " : " ") + std::to_string(i);
    EXPECT_EQ(Pass(90, 90), expected);
    // A set cancel flag ends the pass at once.
    const int32_t cancel = 1;
    // The begin still succeeds with the flag already set: the result is the empty text and not "no
    // pass".
    EXPECT_EQ(Pass(90, 90, 0, 0, nullptr, nullptr, 0, &cancel), "");
}

// The identifiers a pass returns, without its progress marks.
template <class... Args>
std::string Matches(Args... args) {
    std::string out = Pass(args...);
    // This would also take the letter out of "no pass", so tests that expect a refusal call Pass
    // directly.
    std::erase(out, 'p');
    return out;
}

TEST_F(SupplementalImportTest, PassFiltersByMagnitudeRadiusAndArea) {
    WriteStars(10);
    // Magnitudes 0.1 .. 1.0; a limit of 90 or more means none.
    EXPECT_EQ(Matches(0.35, 0.6), " 4 5 6");
    EXPECT_EQ(Matches(95, 0.25), " 1 2");
    EXPECT_EQ(Matches(0.95, 90), " 10");
    // Within 0.025 rad of RA 0.05 (stars every 0.01 rad).
    EXPECT_EQ(Matches(90, 90, kScanWithinRadius, 0.025), " 3 4 5 6 7");
    // Filters combine: the radius keeps 3 to 7, at most 0.02 rad from the centre, and the
    // magnitude limit of 0.45 then drops 3 and 4.
    EXPECT_EQ(Matches(0.45, 90, kScanWithinRadius, 0.025), " 5 6 7");

    // Areas: a position passes when it lies in any of them. Area 0 lies far
    // from the stars; area 1 crosses 0h and holds them all; area 2 lies north.
    ConstellationRect areas[3][kScanAreaRects] = {};
    // The pair 1.0 and 2.0 is the arc between them, while 0.5 and 6.0 stand for the arc through
    // 0h, from 6.0 over 2 pi to 0.5, which contains the stars at 0.01 to 0.10 rad.
    areas[0][0] = {{1.0, 2.0}, {-0.5, 0.5}};
    areas[1][0] = {{0.5, 6.0}, {-0.5, 0.5}};
    areas[2][0] = {{0.5, 6.0}, {0.3, 0.5}};
    const uint8_t counts[3] = {1, 1, 1};
    // The counts give the rectangles in use per area. With 0 for area 1 its rectangle is ignored,
    // and neither of the other two areas holds a star.
    const uint8_t none[3] = {1, 0, 1};
    EXPECT_EQ(Matches(90, 90, kScanInAreas, 0, areas, counts, 1), "");
    EXPECT_EQ(Matches(90, 90, kScanInAreas, 0, areas, counts, 2), " 1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(Matches(90, 90, kScanInAreas, 0, areas, none, 3), "");
    // Stars 8 to 10 pass the magnitude limit and lie in area 1, but star 8 is already 0.03 rad
    // from the centre. With the limit at 0.65 below, star 7 at 0.02 rad is the only one to pass
    // all three filters.
    EXPECT_EQ(Matches(0.75, 90, kScanInAreas | kScanWithinRadius, 0.025, areas, counts, 2), "");
    EXPECT_EQ(Matches(0.65, 90, kScanInAreas | kScanWithinRadius, 0.025, areas, counts, 2), " 7");
    // Without the area flag the areas are not looked at.
    EXPECT_EQ(Matches(0.95, 90, 0, 0, areas, counts, 1), " 10");
}

TEST_F(SupplementalImportTest, PassRefusesAreasItCannotHold) {
    WriteStars(3);
    static ConstellationRect areas[90][kScanAreaRects];
    uint8_t counts[90] = {};
    // The rectangle counts are still zero, so the number of areas alone causes the refusal: 90 is
    // too many, while 89 is accepted further down.
    EXPECT_EQ(Pass(90, 90, kScanInAreas, 0, areas, counts, 90), "no pass");
    EXPECT_EQ(Pass(90, 90, kScanInAreas, 0, areas, counts, -1), "no pass");
    // 26 rectangles in one area are refused and 25 are accepted. The area count of 5 makes this
    // entry the last one examined.
    counts[4] = 26;
    EXPECT_EQ(Pass(90, 90, kScanInAreas, 0, areas, counts, 5), "no pass");
    EXPECT_EQ(Pass(90, 90, kScanInAreas, 0, nullptr, nullptr, 2), "no pass");
    counts[4] = 25;
    // The pass is accepted but finds nothing: the rectangles in use are zeroed, and the stars
    // begin at RA 0.01 rad.
    EXPECT_EQ(Matches(90, 90, kScanInAreas, 0, areas, counts, 89), "");
    SupplementalStarScan scan;
    EXPECT_EQ(BeginSupplementalStarScan(&scan, nullptr, 0, 0, 0, 90, 90, nullptr, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(EndSupplementalStarScan(nullptr), 0);
}

TEST_F(SupplementalImportTest, DeepSkyPassAppliesTheSizeLimits) {
    std::vector<DeepSkyFixture> objects;
    // Sizes in hundredths: major axes 0, 0.5, 1.0 and 2.0 with minor axes 0, 0.2, 0.6 and 1.0.
    // Object 1 has no size at all, and the magnitudes run from 5 to 8.
    const int16_t majors[] = {0, 50, 100, 200};
    const int16_t minors[] = {0, 20, 60, 100};
    for (int i = 0; i < 4; ++i) {
        DeepSkyFixture o;
        o.id = static_cast<uint32_t>(i + 1);
        o.name = "D" + std::to_string(i + 1);
        o.type = 9;
        o.magnitude = static_cast<int16_t>(500 + 100 * i);
        o.majorAxis = majors[i];
        o.minorAxis = minors[i];
        o.positionAngle = 900;
        objects.push_back(o);
    }
    WriteSupplementalDeepSkyStore(4, objects);
    auto pass = [](double smallestMajor, double largestMinor, double faintest) {
        SupplementalDeepSkyScan scan;
        const TimeContext time = J2000Time();
        EXPECT_EQ(BeginSupplementalDeepSkyScan(&scan, &time, 0, 0, 0, 90, faintest, smallestMajor, largestMinor,
                                               nullptr, nullptr, 0, 0, nullptr),
                  1);
        std::string out;
        uint32_t type = 0;
        double major = 0, angle = 0;
        // Outputs the caller does not want may be null; only type, major axis and angle are asked
        // for here.
        for (int64_t r; (r = NextSupplementalDeepSkyScanMatch(&scan, &type, nullptr, nullptr, nullptr, nullptr, &major,
                                                              nullptr, &angle)) != 0;) {
            if (r == kScanProgress) continue;
            out += " " + std::to_string(r);
            EXPECT_EQ(type, 9u);
            // The stored 900 tenths are 90 degrees, handed out in radians as pi / 2.
            EXPECT_DOUBLE_EQ(angle, 900 * 0.1 * kPi * 0.005555555555555556);
        }
        EndSupplementalDeepSkyScan(&scan);
        return out;
    };
    EXPECT_EQ(pass(kScanNoSizeLimit, kScanNoSizeLimit, 90), " 1 2 3 4");
    // The smallest major axis is inclusive, so object 3 with exactly 1.0 passes.
    EXPECT_EQ(pass(1.0, kScanNoSizeLimit, 90), " 3 4");
    EXPECT_EQ(pass(0.0, kScanNoSizeLimit, 90), " 2 3 4");  // a limit needs a size
    // Object 1 has a minor axis of 0, below 0.3, and is still left out, because an unknown size
    // does not meet an upper limit either.
    EXPECT_EQ(pass(kScanNoSizeLimit, 0.3, 90), " 2");
    // The three limits narrow in turn: a major axis from 0.4 keeps 2, 3 and 4, a minor axis up to
    // 0.7 drops 4, and magnitude 6.5 drops 3, whose magnitude is 7.
    EXPECT_EQ(pass(0.4, 0.7, 6.5), " 2");
}

}  // namespace
