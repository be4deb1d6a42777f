// Quasars: the qso records, the coordinate-name look-ups through q, the
// designation order and its bisection over the full-size qso_des, and the
// name scan in coordinate order.
#include "catalogs/quasars.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

using Quasars = DeepSkyTableTest;

// Reduces a comparison result to -1, 0 or 1, since only the sign of a strcmp-like result carries
// meaning. Pairs can then check both argument orders against one expected value.
int Sign(int v) { return (v > 0) - (v < 0); }

// Reads come in three forms here: by index, by kNextEntry, and with a field mask. The result is
// the record's index plus one, which leaves 0 free to mean that nothing was read.
TEST_F(Quasars, RecordFields) {
    QsoFixture full;
    full.ra = AngleToRaw(3.26), full.dec = AngleToRaw(0.035);
    full.hhmm = 1234, full.declinationPart = 123, full.letter = 'A';
    full.name = "3C 273   ";
    full.commonName = 3;
    full.methods = 1 | 8 | 0xE0;  // Radio, UV Excess; bits 5-7 mean nothing
    full.magnitude = 128;
    // The stored integers are scaled: magnitude 128 reads back as 12.8 (tenths), q1 -150 as -1.5
    // (hundredths) and redshift 158 as 0.158 (thousandths).
    full.q1 = -150, full.q2 = 75;
    full.redshift = 158;
    // Bits 0 and 2 are set, so the flags array reads 1, 0, 1, 0. The upper four bits are noise
    // that must not reach the four flags.
    full.flags = 0x5 | 0xF0;
    std::vector<QsoFixture> records = {full};
    QsoFixture r;    // every unknown value, both coordinate parts 0
    r.name = "AB ";  // two characters once the blank is gone: emptied
    records.push_back(r);
    // The numbers are padded to four digits in the designation, so 12 and -512 give Q0012-0512.
    r.hhmm = 12, r.declinationPart = -512, r.letter = '\0';
    r.name = "PKS 2155-304 ABCDE";  // 18 characters: cut to the 17 stored, no NUL
    r.methods = 0x1F;
    records.push_back(r);
    // The 39 bytes after the three whole records begin a fourth. Index 3 must be refused rather
    // than read as a partly filled entry.
    Write("main/qso.bin", BuildQsoTable(records) + QsoRecordBytes(full).substr(0, 39));
    UniqueFile qso(OpenQuasarTable());
    ASSERT_TRUE(qso);

    QuasarEntry e;
    // The 0x55 fill exposes a field the read should have written but did not. Further down, the
    // same fill shows which fields the mask left alone.
    std::memset(&e, 0x55, sizeof e);
    ASSERT_EQ(ReadQuasarRecord(qso.get(), 0, &e, kFieldAll), 1);
    EXPECT_NEAR(e.ra, 3.26, 1e-8);
    EXPECT_NEAR(e.dec, 0.035, 1e-8);
    EXPECT_EQ(e.hhmm, 1234);
    EXPECT_EQ(e.declinationPart, 123);
    EXPECT_EQ(e.letter, 'A');
    EXPECT_STREQ(e.name, "3C 273");
    EXPECT_EQ(e.commonName, 3);
    EXPECT_STREQ(e.designation, "Q1234+0123A");
    EXPECT_STREQ(e.methods, "Radio, UV Excess");
    EXPECT_DOUBLE_EQ(e.magnitude, 12.8);
    EXPECT_DOUBLE_EQ(e.q1, -1.5);
    EXPECT_DOUBLE_EQ(e.q2, 0.75);
    EXPECT_DOUBLE_EQ(e.redshift, 0.158);
    const uint8_t flags[kQuasarFlags] = {1, 0, 1, 0};
    EXPECT_EQ(std::memcmp(e.flags, flags, sizeof flags), 0);

    // kNextEntry continues from the record read just before, so this call depends on the read of
    // index 0 above and returns 2.
    ASSERT_EQ(ReadQuasarRecord(qso.get(), kNextEntry, &e, kFieldAll), 2);
    EXPECT_STREQ(e.name, "");
    EXPECT_EQ(e.commonName, -1);
    EXPECT_STREQ(e.designation, "");
    EXPECT_STREQ(e.methods, "");
    // An unknown number is reported as 99.9 in each of these four fields, while an unknown common
    // name is -1.
    for (double v : {e.magnitude, e.q1, e.q2, e.redshift}) EXPECT_DOUBLE_EQ(v, 99.9);

    ASSERT_EQ(ReadQuasarRecord(qso.get(), 2, &e, kFieldAll), 3);
    EXPECT_STREQ(e.name, "PKS 2155-304 ABCD");
    EXPECT_STREQ(e.designation, "Q0012-0512");  // letter 0 ends the text
    EXPECT_STREQ(e.methods, "Radio, X-ray, Variability, UV Excess, Objective Prism");

    // The mask leaves the other groups as they were.
    std::memset(&e, 0x55, sizeof e);
    ASSERT_EQ(ReadQuasarRecord(qso.get(), 0, &e, kFieldMagnitude), 1);
    EXPECT_DOUBLE_EQ(e.magnitude, 12.8);
    EXPECT_EQ(e.hhmm, 0x55555555);
    EXPECT_EQ(e.designation[0], 0x55);
    EXPECT_EQ(e.methods[0], 0x55);

    // Index 3 is the cut record, 4 lies beyond it, -2 must not be taken for a request for the next
    // entry, and INT32_MAX gives a byte offset too large for 32 bits.
    for (int32_t i : {3, 4, -2, INT32_MAX}) EXPECT_EQ(ReadQuasarRecord(qso.get(), i, &e, kFieldAll), 0) << i;
    EXPECT_EQ(ReadQuasarRecord(nullptr, 0, &e, kFieldAll), 0);
    EXPECT_EQ(ReadQuasarRecord(qso.get(), 0, nullptr, kFieldAll), 0);
}

// q with minute 0000 (two entries), 0059, 0100, 1234 (three entries,
// one of them lettered A) and 2359; minute 0001 has a list of count 0.
std::map<int, std::vector<QNameFixture>> NameIndex() {
    // The key is the minute of the day, not hhmm: 0100 is key 60 and 1234 is key 12 * 60 + 34 =
    // 754. Each entry holds the declination part, the letter (blank for none) and the zero-based
    // quasar index that the look-ups should give.
    return {
        {0, {{5, ' ', 10}, {-3, 'B', 11}}},
        {59, {{77, ' ', 12}}},
        {60, {{-1, 'C', 13}}},
        {12 * 60 + 34, {{1233, ' ', 14}, {1234, 'A', 15}, {1234, 'B', 16}}},
        {23 * 60 + 59, {{-8999, 'A', 17}, {8999, ' ', 18}}},
    };
}

class QuasarNames : public Quasars {
protected:
    void SetUp() override {
        Quasars::SetUp();
        Write("main/q.bin", BuildQTable(NameIndex()));
    }
};

// FindQuasarByCoordinateName returns the zero-based index stored in q, or -1 for no match.
// LookupQuasarCoordinateName and the scan return that index plus one, or 0, so the same entry
// appears as 15 here and 16 there.
TEST_F(QuasarNames, FindByCoordinateName) {
    struct Case {
        const char* text;
        int32_t quasar;
    } cases[] = {
        {"Q1234+1234A", 15},
        {"Q1234+1234", 15},  // no letter: the entry stored with A
        {"Q1234+1234B", 16},
        {"q 1234 +1234 B", 16},  // blanks anywhere
        {"1234+1233", 14},
        {"Q1234+1233A", -1},  // a lettered query finds no blank letter
        {"Q1234+1234a", -1},  // letters are not upper-cased
        {"Q1234+1234C", -1},
        {"Q0000+0005", 10},
        {"Q0000-0003B", 11},
        {"Q0059+0077", 12},
        {"Q0100-0001C", 13},
        {"Q2359-8999", 17},
        {"Q2359+8999", 18},
        {"Q0001+0005", -1},  // an empty minute
        {"Q0061+0005", -1},  // minutes 61
        {"Q0060+0005", -1},
        {"Q2400+0000", -1},
        {"Q-001+0005", -1},
        {"Q1234", -1},  // four characters
        {"Q 12 3 4", -1},
        {"Q12345", -1},  // no declination part
        {"Q", -1},
        {"", -1},
        {"      ", -1},
        {"Qxyz+1234", -1},
        {"Q99999999999999999999+1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindQuasarByCoordinateName(c.text), c.quasar) << c.text;
    EXPECT_EQ(FindQuasarByCoordinateName(nullptr), -1);
    // Overlong text and, below, a run of 40 tokens must end as a plain miss, whatever the size of
    // the work space used to take the name apart.
    EXPECT_EQ(FindQuasarByCoordinateName(std::string(300, '1').c_str()), -1);
    std::string tokens;
    for (int i = 0; i < 40; ++i) tokens += "12 ";
    EXPECT_EQ(FindQuasarByCoordinateName(tokens.c_str()), -1);
}

TEST_F(QuasarNames, CoordinateNameIndexWithoutFolders) {
    // q is opened without the ready-flag test: with no prefixes it is the
    // bare name in the working folder.
    ResetCatalogFolders();
    // At this point the index exists only under main/, which is no longer searched once the
    // prefixes are gone.
    EXPECT_EQ(FindQuasarByCoordinateName("Q1234+1234"), -1);
    Write("q.bin", BuildQTable(NameIndex()));
    EXPECT_EQ(FindQuasarByCoordinateName("Q1234+1234"), 15);
    // Cut inside minute 1234's last entry: minute 2359's list lies past the end.
    std::string cut = BuildQTable(NameIndex());
    // This drops the last three five-byte entries: both of minute 2359 and the B entry of 1234.
    // The entries before the cut must still be found.
    Write("q.bin", cut.substr(0, cut.size() - 5 * 3));
    EXPECT_EQ(FindQuasarByCoordinateName("Q2359+8999"), -1);
    EXPECT_EQ(FindQuasarByCoordinateName("Q1234+1234A"), 15);
    EXPECT_EQ(FindQuasarByCoordinateName("Q1234+1234B"), -1);  // the cut entry
}

TEST_F(QuasarNames, LookupInOpenIndex) {
    UniqueFile q(OpenQuasarNameIndexTable());
    ASSERT_TRUE(q);
    // The caller's text is exactly as long as its buffer: nothing is appended to it.
    char text[] = "Q1234+1234";
    // The result is the stored index 15 plus one. As in FindQuasarByCoordinateName, a query
    // without a letter matches the entry stored with A.
    EXPECT_EQ(LookupQuasarCoordinateName(q.get(), text), 16);
    EXPECT_STREQ(text, "Q1234+1234");
    struct Case {
        const char* text;
        int32_t result;
    } cases[] = {
        {"Q 1234+1234B", 17}, {"1234 +1234 B", 16},  // the letter read is the blank after 1234
        {"q0000-3B", 12},     {"Q0061+1", 0},       {"Q1234", 0}, {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LookupQuasarCoordinateName(q.get(), c.text), c.result) << c.text;
    EXPECT_EQ(LookupQuasarCoordinateName(nullptr, "Q1234+1234"), 0);
    EXPECT_EQ(LookupQuasarCoordinateName(q.get(), nullptr), 0);
}

TEST_F(QuasarNames, ScanInMinuteOrder) {
    // Minute 0 with kAnyDeclinationPart starts at the very first entry, so the scan must deliver
    // all nine entries of NameIndex in order.
    QuasarNameScan* scan = BeginQuasarNameScan(0, kAnyDeclinationPart, ' ');
    ASSERT_NE(scan, nullptr);
    struct Step {
        // The quasar is the stored index plus one, and hhmm is in clock form, so key 60 comes back
        // as 100. A blank stored letter is reported as NUL and adds nothing to the text.
        int32_t quasar, hhmm, declination;
        char letter;
        const char* text;
    } want[] = {
        {11, 0, 5, '\0', "Q0000+0005"},       {12, 0, -3, 'B', "Q0000-0003B"},
        {13, 59, 77, '\0', "Q0059+0077"},     {14, 100, -1, 'C', "Q0100-0001C"},
        {15, 1234, 1233, '\0', "Q1234+1233"}, {16, 1234, 1234, 'A', "Q1234+1234A"},
        {17, 1234, 1234, 'B', "Q1234+1234B"}, {18, 2359, -8999, 'A', "Q2359-8999A"},
        {19, 2359, 8999, '\0', "Q2359+8999"},
    };
    for (const Step& w : want) {
        // No expected step has hhmm -1 or letter x, so either output left unwritten would fail the
        // checks below.
        int32_t hhmm = -1, declination = -1;
        char letter = 'x';
        char text[kQuasarDesignationSize];
        ASSERT_EQ(NextQuasarNameScanEntry(scan, &hhmm, &declination, &letter, text), w.quasar);
        EXPECT_EQ(hhmm, w.hhmm);
        EXPECT_EQ(declination, w.declination);
        EXPECT_EQ(letter, w.letter);
        EXPECT_STREQ(text, w.text);
    }
    // The outputs are optional. Once the scan has run out it stays at 0, hence the repeated call.
    EXPECT_EQ(NextQuasarNameScanEntry(scan, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(NextQuasarNameScanEntry(scan, nullptr, nullptr, nullptr, nullptr), 0);
    EndQuasarNameScan(scan);

    // Started at an entry: exactly that declination part and letter.
    struct Start {
        // The start must match exactly, with no fallback from blank to A: 1234, 1234, blank skips
        // the rest of that minute and gives the first entry of 2359, 17 + 1 = 18. For 2359 with
        // declination part 1 no later minute is left, so the scan is valid but yields 0.
        int32_t hhmm, declination;
        char letter;
        int32_t first;
    } starts[] = {
        {1234, 1234, 'B', 17}, {1234, 1234, ' ', 18},              // no such entry: after the minute's list
        {59, 77, ' ', 13},     {1, kAnyDeclinationPart, ' ', 13},  // an empty minute moves on
        {2359, 8999, ' ', 19}, {2359, 1, ' ', 0},
    };
    for (const Start& s : starts) {
        scan = BeginQuasarNameScan(s.hhmm, s.declination, s.letter);
        ASSERT_NE(scan, nullptr) << s.hhmm;
        EXPECT_EQ(NextQuasarNameScanEntry(scan, nullptr, nullptr, nullptr, nullptr), s.first) << s.hhmm;
        EndQuasarNameScan(scan);
    }
    // These are hhmm values, so 60 means minute 60 of hour 0 and is invalid, although 60 is a good
    // key in NameIndex. An invalid time gives no scan at all, unlike a valid start without a
    // match.
    for (int32_t hhmm : {60, 61, 2360, 2400, -1})
        EXPECT_EQ(BeginQuasarNameScan(hhmm, kAnyDeclinationPart, ' '), nullptr) << hhmm;
    EXPECT_EQ(NextQuasarNameScanEntry(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EndQuasarNameScan(nullptr);
    ResetCatalogFolders();
    EXPECT_EQ(BeginQuasarNameScan(0, kAnyDeclinationPart, ' '), nullptr);
}

// A scan over a shortened index must stop at the last whole entry and return 0, not loop or
// deliver partial data.
TEST_F(QuasarNames, ScanOfCutIndex) {
    std::string table = BuildQTable(NameIndex());
    Write("main/q.bin", table.substr(0, table.size() - 5 * 3));
    QuasarNameScan* scan = BeginQuasarNameScan(0, kAnyDeclinationPart, ' ');
    ASSERT_NE(scan, nullptr);
    int found = 0;
    while (NextQuasarNameScanEntry(scan, nullptr, nullptr, nullptr, nullptr) > 0) ++found;
    EXPECT_EQ(found, 6);  // the last minute's list is gone with the end of 1234's
    EndQuasarNameScan(scan);
    // With only 100 bytes left, nothing for minute 754 can be read, so the scan fails at the start
    // instead of beginning empty.
    Write("main/q.bin", table.substr(0, 100));
    EXPECT_EQ(BeginQuasarNameScan(1234, kAnyDeclinationPart, ' '), nullptr);
}

// The order goes token by token, with numeric tokens compared by value. In PKS 0405-12 against PKS
// 0405-123 the sign belongs to the third token, so -12 sorts above -123, the reverse of what
// strcmp gives.
TEST(QuasarDesignationOrder, Pairs) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"IRAS F12345+6789", "IRAS 12345+6789", 0},
        {"IRAS L12345+6789", "IRAS 12345+6789", 0},
        {"1WGA J1234.5+6789", "1WGA 1234.5+6789", 0},
        {"MC 1 123", "MC1 100", 1},  // as MC1 123 (unwritten, "MC" would sort first)
        {"MC 5 45.6", "MC5 40", 1},
        {"MC 1 123", "MC1 123", -1},  // equal tokens: strcmp of the texts as given
        {"3C 9", "3C 48", -1},        // second tokens as numbers
        {"3C 273", "3C 273", 0},
        {"3C 273", "3C 273.0", -1},        // equal numbers: strcmp of the tokens
        {"PKS 1234-05", "PKS 1234-5", 0},  // third tokens as numbers, no letters
        {"PKS 0405-12", "PKS 0405-123", 1},
        {"PKS 0405+12A", "PKS 0405+12", 1},  // a letter sorts above none
        {"PKS 0405+12A", "PKS 0405+12B", -1},
        {"Ton 202", "Ton 1", 1},
        {"Ton S180", "Ton 256", 1},  // not a number: strcmp
        {"A 1 x", "A 1 y", -1},
        {"3C", "3C 48", -1},  // one second token: strcmp of the texts
        {"", "X", -1},
        {"   ", "", 1},
        {"IRAS F", "IRAS", 1},
        {"B2 1420+32", "B3 1420+32", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareQuasarDesignations(c.a, c.b)), c.sign) << c.a << " | " << c.b;
        // Swapping the arguments must flip the sign. A bisection over a table sorted by this
        // function relies on that.
        EXPECT_EQ(Sign(CompareQuasarDesignations(c.b, c.a)), -c.sign) << c.b << " | " << c.a;
    }
    // Long tokens are cut; 40 tokens and 300 characters are read safely.
    const std::string a = "X " + std::string(40, 'a') + "b", b = "X " + std::string(40, 'a') + "c";
    EXPECT_LT(CompareQuasarDesignations(a.c_str(), b.c_str()), 0);
    std::string many;
    for (int i = 0; i < 40; ++i) many += std::to_string(i) + " ";
    EXPECT_EQ(CompareQuasarDesignations(many.c_str(), many.c_str()), 0);
    const std::string dashes(300, '-');
    EXPECT_EQ(CompareQuasarDesignations(dashes.c_str(), dashes.c_str()), 0);
    EXPECT_EQ(CompareQuasarDesignations(nullptr, ""), 0);
}

TEST(QuasarDesignationOrder, DashSeparatorsStayInTheBuffer) {
    struct Case {
        const char* text;
        // The capacity counts the terminating NUL. "a-b-c" needs 6 bytes, so 7 leaves room for one
        // $ and 8 for both. The $ goes before the dash, which keeps the minus sign with the digits
        // after it.
        std::size_t capacity;
        const char* result;
    } cases[] = {
        {"PKS 1234-05", 32, "PKS 1234$-05"},
        {"a-b-c", 6, "a-b-c"},  // full: nothing inserted
        {"a-b-c", 7, "a$-b-c"},
        {"a-b-c", 8, "a$-b$-c"},
        {"--", 10, "$-$-"},
        {"abc", 4, "abc"},
    };
    for (const Case& c : cases) {
        // The extra byte past the stated capacity is a guard; a changed '#' would reveal a write
        // beyond the end.
        std::vector<char> buffer(c.capacity + 1, '#');
        std::memcpy(buffer.data(), c.text, std::strlen(c.text) + 1);
        InsertDashSeparators(buffer.data(), c.capacity);
        EXPECT_STREQ(buffer.data(), c.result) << c.text << " " << c.capacity;
        EXPECT_EQ(buffer[c.capacity], '#');
    }
    // Without a NUL inside the capacity the text has no known end, so the buffer must stay as it
    // is.
    char noNul[4] = {'-', '-', '-', '-'};
    InsertDashSeparators(noNul, sizeof noNul);
    EXPECT_EQ(std::string(noNul, 4), "----");
    InsertDashSeparators(nullptr, 10);
}

TEST(QuasarDesignationOrder, FixedWidthNumbers) {
    struct Case {
        const char* text;
        // At most n characters are read, so "12345" with 3 gives 123. A blank after the digits but
        // inside the field gives -1, while a leading blank is skipped. Text without digits gives
        // 0, and a value too large stops at LONG_MAX.
        int n;
        long value;
    } cases[] = {
        {"12345", 3, 123},
        {"12 45", 3, -1},
        {"12 45", 2, 12},
        {"-42xyz", 3, -42},
        {"abc", 2, 0},
        {"7", 5, 7},
        {"", 1, 0},
        {" 5", 2, 5},
        {"5 ", 2, -1},
        {"12", 0, 0},
        {"99999999999999999999999", 23, LONG_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFixedWidthInt(c.text, c.n), c.value) << c.text << " " << c.n;
    EXPECT_EQ(ParseFixedWidthInt(nullptr, 3), 0);
}

// A full-size qso_des: the test's designations among filler names "QF n".
class QuasarDesignations : public Quasars {
protected:
    void SetUp() override {
        Quasars::SetUp();
        records_ = {
            {"3C 9", 100},
            {"3C 48", 101},
            {"3C 273", 102},
            {"3C 345", 103},
            {"IRAS F09104+4109", 104},
            {"IRAS 00275-2859", 105},
            {"MC 2 0125+78", 106},
            {"PKS 0405-12", 107},
            {"PKS 0405-123", 108},
            {"PKS 2155-304 ABCDE", 109},  // 18 characters: no NUL
            {"Ton 202", 110},
            {"1WGA J1216.9+3743", 111},
            {"B2 1420+32", 112},
        };
        // Fillers bring the 13 designations above to 4334 records. Their indexes start at 1001, so
        // none can be mistaken for the 100 to 112 under test.
        for (int n = 1; records_.size() < 4334; ++n)
            records_.push_back({"QF " + std::to_string(n), static_cast<uint16_t>(1000 + n)});
        // The table must be sorted by the same comparison the search uses, or the bisection would
        // miss stored names. Sorting also reorders records_ itself, so position i in it is entry i
        // of the file.
        ASSERT_TRUE(BuildSortedTable(records_, [](const NamedIndexFixture& a, const NamedIndexFixture& b) {
            return CompareQuasarDesignations(a.name.c_str(), b.name.c_str());
        }));
        const std::string table = BuildQsoDesTable(records_);
        // Each record takes 20 bytes: 18 for the name and 2 for the index.
        ASSERT_EQ(table.size(), 4334u * 20);
        Write("main/qso_des.bin", table);
    }
    std::vector<NamedIndexFixture> records_;
};

TEST_F(QuasarDesignations, EveryStoredDesignationIsFound) {
    // Looking up each record, not just a sample, makes the bisection reach every position,
    // including the first and the last.
    for (const NamedIndexFixture& r : records_) EXPECT_EQ(FindQuasarByDesignation(r.name.c_str()), r.index) << r.name;
    struct Case {
        const char* text;
        // The comparison alone ranks "3C 273" below "3C 273.0" and "MC 1 123" below "MC1 123", so
        // finding "3C 273.0" and "MC2 0125+78" takes more than a zero from comparing the typed
        // text with the stored one.
        int32_t quasar;
    } cases[] = {
        {"3C 273.0", 102},  // searched as 3C 273
        {"3C 48.0", 101},
        {"IRAS 09104+4109", 104},  // the stored F is not part of the order
        {"IRAS F00275-2859", 105},
        {"MC2 0125+78", 106},
        {"1WGA 1216.9+3743", 111},
        {"3C 274", -1},
        {"3C 273.5", -1},
        {"3c 273", -1},
        {"PKS 0405-1234", -1},
        {"QF 0", -1},
        {"QF 99999", -1},
        {"", -1},
        {"      ", -1},
        {"Q", -1},
        {"IRAS F", -1},
        {"3C ", -1},
    };
    for (const Case& c : cases) {
        // The search works with altered forms of the name, so this copy is checked afterwards to
        // confirm that the caller's text was not changed.
        std::string typed = c.text;
        EXPECT_EQ(FindQuasarByDesignation(typed.c_str()), c.quasar) << c.text;
        EXPECT_EQ(typed, c.text);
    }
    EXPECT_EQ(FindQuasarByDesignation(nullptr), -1);
    EXPECT_EQ(FindQuasarByDesignation(std::string(300, 'Z').c_str()), -1);
    std::string tokens;
    for (int i = 0; i < 40; ++i) tokens += "QF ";
    EXPECT_EQ(FindQuasarByDesignation(tokens.c_str()), -1);

    UniqueFile des(OpenQuasarDesignationTable());
    ASSERT_TRUE(des);
    // The last byte is a guard beyond the size the reader may fill, checked after the longest name
    // has been read.
    char name[kQuasarDesignationNameSize + 1];
    std::memset(name, 'x', sizeof name);
    // The result is the quasar index stored with the name, plus one; it is not the position in the
    // table.
    EXPECT_EQ(ReadQuasarDesignation(des.get(), 0, name), records_[0].index + 1);
    EXPECT_EQ(std::string(name), records_[0].name);
    EXPECT_EQ(ReadQuasarDesignation(des.get(), kNextEntry, name), records_[1].index + 1);
    // The sort decides where the 18-character name lands, so it is located by its index 109. It is
    // stored without a NUL, and the reader has to supply one.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].index != 109) continue;
        EXPECT_EQ(ReadQuasarDesignation(des.get(), static_cast<int32_t>(i), name), 110);
        EXPECT_STREQ(name, "PKS 2155-304 ABCDE");
    }
    EXPECT_EQ(name[kQuasarDesignationNameSize], 'x');
    // 4334 is the first index past the end of the table, and -2 must not act as kNextEntry.
    for (int32_t i : {4334, -2}) EXPECT_EQ(ReadQuasarDesignation(des.get(), i, name), 0) << i;
    EXPECT_EQ(ReadQuasarDesignation(nullptr, 0, name), 0);

    ResetCatalogFolders();
    EXPECT_EQ(FindQuasarByDesignation("3C 273"), -1);
}

// This test writes no tables. Openers and the scan start then give null and the finders -1, so a
// missing table looks to a finder's caller like a name that is not listed.
TEST_F(Quasars, MissingTables) {
    EXPECT_EQ(OpenQuasarTable(), nullptr);
    EXPECT_EQ(OpenQuasarDesignationTable(), nullptr);
    EXPECT_EQ(OpenQuasarNameIndexTable(), nullptr);
    EXPECT_EQ(FindQuasarByDesignation("3C 273"), -1);
    EXPECT_EQ(FindQuasarByCoordinateName("Q1234+1234"), -1);
    EXPECT_EQ(BeginQuasarNameScan(0, kAnyDeclinationPart, ' '), nullptr);
}

}  // namespace
