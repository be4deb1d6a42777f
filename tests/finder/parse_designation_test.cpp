// The designation parser's grammar, run with a recording double of its
// services: which finds it makes for each text, in order, and what it
// returns; every text is also read from a read-only page that ends at its
// terminator. Then the parser with the real finders, on the demo disc's
// catalogs and on the star finder's fixture.
#include "finder/parse_designation.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "astro/constants.h"
#include "catalogs/constellations.h"
#include "finder/common.h"
#include "objects/identity.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/demo_catalogs.h"
#include "tests/fixtures/small_body_files.h"
#include "tests/fixtures/star_finder_tables.h"

namespace {

// One find as the double saw it: type, kind, the text passed, the component.
struct Find {
    int type;
    int kind;
    std::string text;
    // Zero means no component letter. Rows written with three values rely on this default, and
    // operator<< leaves the component out of its output when it is zero.
    char component = 0;
    // Member-wise equality lets a whole vector of finds be compared at once, so a difference in
    // type, kind, text, component, order or length fails the test.
    bool operator==(const Find&) const = default;
};

// gtest picks this operator up to print finds when a comparison fails. It has to stay in the same
// namespace as Find to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Find& f) {
    os << "(" << f.type << ", " << f.kind << ", '" << f.text << "'";
    if (f.component) os << ", '" << f.component << "'";
    return os << ")";
}

// The finds of the name search's steps 1 to 7 when each finds nothing.
std::vector<Find> Names(const std::string& text, char component = 0) {
    // Fourteen pairs of type and kind, in the order the name search tries them. The count matters
    // elsewhere: Last(15, 1) answers 0 to these fourteen and 1 to the first find after them.
    // Adding or removing a pair here means changing the lengths given to Last in the rows built on
    // Names.
    const int steps[][2] = {{2, 1},  {1, 1},  {5, 1},  {17, 5}, {11, 7}, {9, 10}, {13, 1},
                            {12, 1}, {18, 1}, {13, 2}, {3, 1},  {3, 2},  {14, 1}, {4, 1}};
    std::vector<Find> finds;
    // The same text and component go with each step, because the name search passes the whole text
    // on, not the part after a prefix.
    for (const auto& s : steps) finds.push_back({s[0], s[1], text, component});
    return finds;
}

// The first list is taken by value, so it can be extended and returned without touching the
// caller's vector. A row reads in search order: Names(...) first, then the finds that follow when
// the names give nothing.
std::vector<Find> Then(std::vector<Find> first, const std::vector<Find>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// One row of the grammar: a text, the finds expected in order, the double's
// answers to them (0 beyond), what the other services answer, the result.
struct GrammarCase {
    std::string text;
    std::vector<Find> finds;
    // Matched to the finds by position: the answer at index i goes to the i-th call of find. A
    // list shorter than the finds is fine, since the double answers 0 past its end.
    std::vector<int32_t> answers;
    int32_t result;
    // Given as the answer to each cross-entry query of the row, whatever kind or number is asked.
    // The default makes a catalog number look absent from the cross table.
    int32_t crossClass = kCrossEntryNone;
    int commonName = 0;  // 1 found (with commonClass), -1 cross table missing
    uint32_t commonClass = 0;
    // With -1 the expected name search has no find of type 8, kind 14. The 'Vy 1-1' row sets 7
    // instead and expects {8, 14} as its fourth find, after the star names have answered 0.
    int32_t planetaryNebula = -1;
    // False makes the double's constellationName return 0, as if the name table could not be read.
    bool constellationNames = true;
};

// In the rows below a missing cross table gives -1 for 'NGC 224' but 0 for 'IC 434' and 'M 57';
// the difference is part of what the parser is held to.
constexpr int32_t kMissing = kCrossTableMissing;

// Answers to n finds: 0 but the last.
std::vector<int32_t> Last(std::size_t n, int32_t answer) {
    // n must be at least 1, since back() on an empty vector is undefined. Last(3, 2) gives {0, 0,
    // 2}: two finds come up empty and the third returns two records.
    std::vector<int32_t> answers(n, 0);
    answers.back() = answer;
    return answers;
}

// A copy of a text on a read-only page whose last byte is the text's
// terminator, followed by a page that is not mapped: a write into the text
// or a read past its end faults.
class GuardedText {
public:
    // Places the text so that its terminator is the last byte of the first page. The order is
    // fixed: map both pages writable, copy the text, then take the rights away.
    explicit GuardedText(const std::string& text) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Both pages come from one mapping, which is what makes them adjacent. Two separate
        // mappings could lie apart, and the byte after the terminator would then not be sure to
        // fault.
        base_ = static_cast<char*>(
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(base_, MAP_FAILED);
        // Strictly smaller, because the terminator needs a byte of the page too: a text of page_ -
        // 1 characters fills it exactly.
        EXPECT_LT(text.size(), page_);
        // With a page of 4096 bytes and the text 'HR 1', the start is at offset 4096 - 4 - 1 =
        // 4091. The characters take 4091 to 4094 and the terminator 4095, so the next byte belongs
        // to the second page.
        text_ = base_ + page_ - text.size() - 1;
        std::memcpy(text_, text.c_str(), text.size() + 1);
        // Has to follow the memcpy, which needs the page writable. From here on, a parser that
        // cuts or upper-cases its input in place faults.
        EXPECT_EQ(mprotect(base_, page_, PROT_READ), 0);
        EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
    }
    // One call releases both pages, as they were mapped together. The pointer from c_str() is dead
    // after this.
    ~GuardedText() { munmap(base_, 2 * page_); }
    // The object owns its mapping; a copy would unmap the same pages a second time.
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;
    const char* c_str() const { return text_; }

private:
    std::size_t page_ = 0;
    char* base_ = nullptr;
    char* text_ = nullptr;
};

// The recording double of the parser's services.
class RecordingServices {
public:
    // Keeps a reference, not a copy, so the GrammarCase must outlive the recorder.
    explicit RecordingServices(const GrammarCase& c) : case_(c) {}

    // The lambdas capture this, so the returned services may be called only while the recorder is
    // alive and at the same address. The tests keep both in one scope.
    DesignationServices Services() {
        DesignationServices s;
        s.find = [this](int32_t type, int32_t kind, char component, uint32_t number, const char* text, double,
                        LocationRecord*, TimeContext*, ObjectRecord* records) -> int32_t {
            // The grammar hands numbers over as text, as in {5, 5, "7001"}, so the numeric
            // argument is expected to stay 0 in each find.
            EXPECT_EQ(number, 0u);
            EXPECT_NE(records, nullptr);
            EXPECT_NE(text, nullptr);
            // The text is copied at once, so the record does not depend on the parser's buffer
            // after the call. The null test keeps std::string from being built from a null
            // pointer, because the EXPECT above does not end the function.
            finds.push_back({type, kind, text ? text : "", component});
            // The find just stored has the index of its answer. For '(433) Eros' with answers {0,
            // 2}, the find {14, 2} gets 0 and the next one, {4, 2}, gets 2, which becomes the
            // result.
            const std::size_t i = finds.size() - 1;
            return i < case_.answers.size() ? case_.answers[i] : 0;
        };
        // Queries are kept apart from the finds, as they are no finds and would upset the expected
        // order. CrossEntriesAskedWithNumberAndLetter reads them.
        s.crossEntry = [this](int32_t kind, int32_t number, uint32_t letter) {
            crossQueries.emplace_back(kind, number, letter);
            return case_.crossClass;
        };
        // The class is written even when the answer is 0 or -1, so the parser has to go by the
        // return value before it uses the class.
        s.commonName = [this](const char*, uint32_t* crossClass) {
            *crossClass = case_.commonClass;
            return case_.commonName;
        };
        s.planetaryNebula = [this](const char*) { return case_.planetaryNebula; };
        // Returns 1 when a name was written and 0 when it was not. The full name for CMa is a real
        // one, so the row can expect the find {1, 1, "Canis Major"}; other constellations get a
        // made-up 'Part n'.
        s.constellationName = [this](int32_t part, char* name) {
            if (!case_.constellationNames) return 0;
            const int cma = FindConstellationByAbbrev("CMa");
            // The size bounds the write to the parser's buffer. The temporary string behind
            // c_str() lives until the end of this statement, long enough for snprintf.
            std::snprintf(name, kParsedConstellationNameSize, "%s",
                          part == cma ? "Canis Major" : ("Part " + std::to_string(part)).c_str());
            return 1;
        };
        return s;
    }

    // In call order, compared as a whole with the row's expected finds. A recorder is meant for
    // one parse, since nothing empties this list or restarts the answers.
    std::vector<Find> finds;
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> crossQueries;

private:
    const GrammarCase& case_;
};

// Rows are filled in by position: text, finds, answers, result, then crossClass, commonName,
// commonClass and planetaryNebula where they differ from the defaults. The same text may occur in
// several rows with other answers, to show where the search stops: '29P' ends at the user comets
// when they answer 1, and goes on to the catalog when they answer 0.
std::vector<GrammarCase> GrammarCases() {
    // Cross classes, not object types. By the mapping checked in NullArgumentsAndCrossClasses, 0
    // leads to type 10, 2 to 9, 3 to 8 and 4 to 6, so 'NGC 1976' with class 2 expects a find of
    // type 9.
    const int cls0 = 0, cls2 = 2, cls3 = 3, cls4 = 4;
    std::vector<GrammarCase> cases = {
        // Stars, with the text after the blank or the whole text.
        {"HR 7001", {{5, 5, "7001"}}, {2}, 2},
        {"hr 7001", {{5, 5, "7001"}}, {1}, 1},
        {"HD 123", {{5, 6, "123"}}, {1}, 1},
        {"SAO 308", {{5, 7, "308"}}, {1}, 1},
        {"PPM 701001", {{5, 8, "701001"}}, {1}, 1},
        {"GC 1234", {{5, 13, "1234"}}, {1}, 1},
        {"HIP 71683", {{5, 9, "71683"}}, {1}, 1},
        {"ADS 123", {{5, 15, "123"}}, {1}, 1},
        {"NSV 1234", {{5, 17, "1234"}}, {1}, 1},
        {"GSC 1234-567", {{5, 19, "1234-567"}}, {1}, 1},
        {"BD +12 1234A", {{5, 10, "BD +12 1234A"}}, {2}, 2},
        {"CD -05 1234", {{5, 11, "CD -05 1234"}}, {1}, 1},
        {"CP -60 1", {{5, 12, "CP -60 1"}}, {3}, 3},
        {"STF 2470", {{5, 14, "2470"}}, {1}, 1},
        {"Struve 2470", {{5, 14, "2470"}}, {1}, 1},
        {"E 12", {{5, 14, "12"}}, {1}, 1},
        {"CCDM 00022+2705", {{5, 16, "00022+2705"}}, {1}, 1},
        {"TYC 01234-0567 1", {{5, 18, "01234-0567 1"}}, {1}, 1},
        {"HR 7001 B", {{5, 5, "7001 B", 'B'}}, {1}, 1},
        // Counts outside 0 ... 3 are cut.
        {"HR 1", {{5, 5, "1"}}, {5}, 3},
        {"HR 2", {{5, 5, "2"}}, {-1}, 0},
        // NGC, IC and Messier through their cross tables.
        {"NGC 224", {{6, 3, "224"}}, {1}, 1, cls4},
        {"N 1976", {{9, 3, "1976"}}, {1}, 1, cls2},
        {"ngc 1976", {{9, 3, "1976"}}, {1}, 1, cls2},
        {"NGC 7", {{10, 3, "7"}}, {1}, 1, cls0},
        {"NGC 2024A", {{9, 3, "2024A"}}, {1}, 1, cls2},
        {"IC 434", {{9, 4, "434"}}, {1}, 1, cls2},
        {"n 1976", Then(Names("n 1976"), {{7, 2, "n 1976"}}), {}, 0, cls2},
        {"NGC 224", {}, {}, -1, kMissing},
        {"IC 434", {}, {}, 0, kMissing},
        {"M 57", {}, {}, 0, kMissing},
        {"NGC 99", {}, {}, 0, 6},
        {"NGC 97", {}, {}, 0, 5},
        {"NGC 96", {}, {}, 0, 7},
        {"NGC 95", {}, {}, 0, 9},
        {"NGC 98", {}, {}, 0, kCrossEntryNone},
        {"NGC x", {}, {}, 0, cls4},
        {"NGC 0", {}, {}, 0, cls4},
        // Galaxies.
        {"PGC 2557", {{6, 7, "2557"}}, {1}, 1},
        {"MCG -3-12-5", {{6, 8, "-3-12-5"}}, {1}, 1},
        {"MCG +7-26-12", {{6, 8, "+7-26-12"}}, {1}, 1},
        {"ESO 123 45", {{6, 10, "123 45"}}, {1}, 1},
        {"UGC 12158", {{6, 9, "12158"}}, {1}, 1},
        {"Uppsala 12158", {{6, 9, "12158"}}, {1}, 1},
        {"MKN 421", {{6, 6, "421"}}, {2}, 2},
        {"Markarian 421", {{6, 6, "421"}}, {1}, 1},
        {"Arp 244", {{6, 5, "244"}}, {1}, 1},
        // Planetary nebulae.
        {"ESO 123-45", {{8, 13, "123-45"}}, {1}, 1},
        {"PK 123+04.5", {{8, 11, "123+04.5"}}, {1}, 1},
        {"PN G001.2+03.4", {{8, 10, "001.2+03.4"}}, {1}, 1},
        {"Abell 426", {{8, 5, "426"}}, {1}, 1},
        {"A 426", {{8, 5, "426"}}, {1}, 1},
        {"M 1-2", {{8, 6, "1-2"}}, {1}, 1},
        {"Minkowski 1-2", {{8, 6, "1-2"}}, {1}, 1},
        {"He 2-5", {{8, 7, "2-5"}}, {1}, 1},
        {"H 2-1", {{8, 8, "2-1"}}, {1}, 1},
        {"K 1-2", {{8, 9, "1-2"}}, {1}, 1},
        {"ARO 12", {{8, 12, "12"}}, {1}, 1},
        // ESO with "SC" is neither a galaxy nor a nebula.
        {"ESO 12-3 SC", Then(Names("ESO 12-3 SC"), {{7, 2, "ESO 12-3 SC"}}), {}, 0},
        // Texts whose row has nothing to pass.
        {"pn g001.2+03.4", {}, {}, 0},
        {"Gum12", {}, {}, 0},
        {"C/1995", {}, {}, 0},
        {"P/Encke", {}, {}, 0},
        {"Mar", {}, {}, 0},
        {"Col", {}, {}, 0},
        {"Trapezium", {}, {}, 0},
        {"() Eros", {}, {}, 0},
        // Clusters.
        {"OCL 123.4", {{10, 5, "123.4"}}, {1}, 1},
        {"Terzan 5", {{11, 6, "5"}}, {1}, 1},
        {"Pal 5", {{11, 5, "5"}}, {1}, 1},
        {"M 57", {{8, 2, "57"}}, {1}, 1, cls3},
        {"M 1", {{9, 2, "1"}}, {1}, 1, cls2},
        {"Messier 31", {{6, 2, "31"}}, {1}, 1, cls4},
        {"Collinder 399", {{10, 9, "399"}}, {1}, 1},
        {"Mel 111", {{10, 28, "111"}}, {1}, 1},
        {"King 1", {{10, 13, "1"}}, {1}, 1},
        {"van den Bergh 12", {{10, 34, "den"}}, {0}, 0},
        // User stores first, then the built-in catalogs.
        {"(433) Eros", {{14, 2, "433"}, {4, 2, "433"}}, {0, 2}, 2},
        {"MPN 433", {{14, 2, "433"}, {4, 2, "433"}}, {0, 1}, 1},
        {"(433) Eros", {{14, 2, "433"}}, {1}, 1},
        {"C/1995 O1 (Hale-Bopp)", {{13, 2, "1995 O1"}, {3, 2, "1995 O1"}}, {0, 1}, 1},
        {"2P/Encke", {{13, 3, "2"}, {3, 3, "2"}}, {0, 1}, 1},
        // Galaxy groups, quasars, dark and bright nebulae.
        {"AGC 426", {{16, 2, "426"}}, {1}, 1},
        {"HCG 92", {{16, 3, "92"}}, {1}, 1},
        {"Hickson 92", {{16, 3, "92"}}, {1}, 1},
        {"Q1234+1234", {{7, 3, "Q1234+1234"}}, {1}, 1},
        {"q0", {{7, 3, "q0"}}, {1}, 1},
        {"B 33", {{17, 2, "33"}}, {1}, 1},
        {"Barnard 33", {{17, 2, "33"}}, {1}, 1},
        {"Sh 2-155", {{9, 5, "2-155"}}, {1}, 1},
        {"vdB 12", {{9, 6, "12"}}, {1}, 1},
        {"Gum 12", {{9, 7, "12"}}, {1}, 1},
        {"RCW 38", {{9, 8, "38"}}, {1}, 1},
        {"LBN 1", {{9, 9, "1"}}, {1}, 1},
        {"LDN 1234", {{17, 3, "1234"}}, {1}, 1},
        {"DC 291.0-00.5", {{17, 4, "291.0-00.5"}}, {1}, 1},
        // The name search.
        {"Mars", {{2, 1, "Mars"}}, {1}, 1},
        {"Ori", {{2, 1, "Ori"}, {1, 1, "Ori"}}, {0, 1}, 1},
        {"Pleiades", {{2, 1, "Pleiades"}, {1, 1, "Pleiades"}, {10, 1, "Pleiades"}}, {}, 0, kCrossEntryNone, 1, 0},
        {"Whirlpool",
         {{2, 1, "Whirlpool"}, {1, 1, "Whirlpool"}, {6, 1, "Whirlpool"}},
         {0, 0, 1},
         1,
         kCrossEntryNone,
         1,
         4},
        {"Nowhere", {{2, 1, "Nowhere"}, {1, 1, "Nowhere"}}, {}, 0, kCrossEntryNone, -1},
        {"Oddity", {{2, 1, "Oddity"}, {1, 1, "Oddity"}}, {}, 0, kCrossEntryNone, 1, 12},
        {"Sirius", {{2, 1, "Sirius"}, {1, 1, "Sirius"}, {5, 1, "Sirius"}}, {0, 0, 1}, 1},
        {"Vy 1-1",
         {{2, 1, "Vy 1-1"}, {1, 1, "Vy 1-1"}, {5, 1, "Vy 1-1"}, {8, 14, "Vy 1-1"}},
         {0, 0, 0, 2},
         2,
         kCrossEntryNone,
         0,
         0,
         7},
        {"CB 34",
         {{2, 1, "CB 34"}, {1, 1, "CB 34"}, {5, 1, "CB 34"}, {17, 5, "CB 34"}, {17, 5, "CB 34"}},
         {0, 0, 0, 1, 1},
         1},
        {"433 Eros", Then(Names("433 Eros"), {{7, 2, "433 Eros"}}), {}, 0},
        {"Kemble", Then(Names("Kemble"), {{7, 2, "Kemble"}}), {}, 0},
        {"Kemble",
         {{2, 1, "Kemble"},
          {1, 1, "Kemble"},
          {5, 1, "Kemble"},
          {17, 5, "Kemble"},
          {11, 7, "Kemble"},
          {9, 10, "Kemble"},
          {13, 1, "Kemble"},
          {12, 1, "Kemble"}},
         Last(8, 1),
         1},
        {"29P", Then(Names("29P"), {{13, 3, "29"}, {3, 3, "29"}}), {}, 0},
        {"29P", Then(Names("29P"), {{13, 3, "29"}, {3, 3, "29"}}), Last(16, 2), 2},
        {"29P", Then(Names("29P"), {{13, 3, "29"}}), Last(15, 1), 1},
        {"Alpha Cen A",
         Then(Names("Alpha Cen A", 'A'), {{5, 2, "Alpha Cen A", 'A'}, {5, 4, "Alpha Cen A", 'A'}}),
         {},
         0},
        {"Alpha Cen A", Then(Names("Alpha Cen A", 'A'), {{5, 2, "Alpha Cen A", 'A'}, {5, 4, "Alpha Cen A", 'A'}}),
         Last(16, 1), 1},
        {"Alpha Cen A", Then(Names("Alpha Cen A", 'A'), {{5, 2, "Alpha Cen A", 'A'}}), Last(15, 2), 2},
        {"Delta Cep", Then(Names("Delta Cep"), {{5, 2, "Delta Cep"}}), Last(15, 1), 1},
        {"61 Cyg", Then(Names("61 Cyg"), {{5, 3, "61 Cyg"}, {5, 4, "61 Cyg"}}), {}, 0},
        {"61 Cyg", Then(Names("61 Cyg"), {{5, 3, "61 Cyg"}, {5, 4, "61 Cyg"}}), Last(16, 2), 2},
        {"61 Cyg", Then(Names("61 Cyg"), {{5, 3, "61 Cyg"}}), Last(15, 1), 1},
        {"RR Lyr", Then(Names("RR Lyr"), {{5, 4, "RR Lyr"}}), Last(15, 1), 1},
        {"12 Cyg b", Then(Names("12 Cyg b", 'b'), {{5, 3, "12 Cyg b", 'b'}, {5, 4, "12 Cyg b", 'b'}}), {}, 0},
        {"CMa", Then(Names("CMa"), {{1, 1, "Canis Major"}}), Last(15, 1), 1},
        {"3C 273", Then(Names("3C 273"), {{7, 2, "3C 273"}}), Last(15, 1), 1},
        // Empty texts, blanks and the browse lists' '*'.
        {"", {}, {}, 0},
        {"   ", {}, {}, 0},
        {"*", {}, {}, 0},
        {"*Vega", {}, {}, 0},
    };
    // 'CMa' whose name table cannot be read finds nothing more.
    GrammarCase cma{"CMa", Names("CMa"), {}, 0};
    // The expected finds end with Names: neither the constellation find by full name nor the {7,
    // 2} find that closes the 'Kemble' row may follow.
    cma.constellationNames = false;
    cases.push_back(cma);
    // A text of 70 characters is read as its first 63; of eight words only
    // seven count, so a last 'A' is no component.
    cases.push_back({"HR " + std::string(67, '7'), {{5, 5, std::string(60, '7')}}, {1}, 1});
    // At 35 characters it stays below the 63-character cut, so the number of words alone decides
    // this row.
    const std::string eight = "one two three four five six seven A";
    // Names is called without a component, unlike the 'Alpha Cen A' rows, where the last 'A' is
    // the third word and counts as one.
    cases.push_back({eight, Then(Names(eight), {{7, 2, eight}}), {}, 0});
    return cases;
}

// Runs each row twice, once on a plain string and once on a guarded page, and compares the result,
// the finds, the text and the records.
TEST(DesignationGrammar, FindsInOrderAndResult) {
    for (const GrammarCase& c : GrammarCases()) {
        SCOPED_TRACE("'" + c.text + "'");
        for (const bool guarded : {false, true}) {
            // A new recorder for each pass starts with no finds, so the answers begin again at
            // index 0.
            RecordingServices recorder(c);
            const DesignationServices services = recorder.Services();
            // A copy of the row's text, so that a parser writing into its input shows up in the
            // comparison with c.text below. On the guarded pass the same mistake faults instead.
            std::string plain = c.text;
            GuardedText page(c.text);
            ObjectRecord records[kMaxFoundRecords];
            // A non-zero fill makes a record that was not cleared differ from a cleared one;
            // zeroed memory could hide that.
            std::memset(records, 0x5A, sizeof records);
            const int32_t result = ParseDesignationWith(guarded ? page.c_str() : plain.c_str(), 0.0, nullptr, nullptr,
                                                        records, services);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(recorder.finds, c.finds);
            EXPECT_EQ(plain, c.text);
            // The records are cleared first (the display size is not a
            // field that clearing sets); the double never fills them.
            ObjectRecord cleared;
            // The reference record gets the same fill before it is cleared, so bytes that
            // ClearObjectRecord leaves alone, padding included, match in the memcmp.
            std::memset(&cleared, 0x5A, sizeof cleared);
            ClearObjectRecord(&cleared);
            // Checked for the whole array and for each row, including those with an empty text or
            // a result of -1: the records must be cleared even when no find is made.
            for (const ObjectRecord& r : records) EXPECT_EQ(std::memcmp(&r, &cleared, sizeof r), 0);
        }
    }
}

// Checks what is asked of the cross table, which the grammar rows do not compare. The letter is 0
// when there is none and 1 for the 'A' of 'NGC 2024A'.
TEST(DesignationGrammar, CrossEntriesAskedWithNumberAndLetter) {
    const struct {
        const char* text;
        std::tuple<int32_t, int32_t, uint32_t> query;
    } cases[] = {
        {"NGC 224", {3, 224, 0}}, {"NGC 2024A", {3, 2024, 1}}, {"IC 434", {4, 434, 0}},
        {"M 57", {2, 57, 0}},     {"Messier 31", {2, 31, 0}},
    };
    for (const auto& c : cases) {
        // Class 4 lets the parser go on to a find, which the empty answer list meets with 0. The
        // result is not compared here, so the 0 given for it has no effect.
        GrammarCase answers{c.text, {}, {}, 0, 4};
        RecordingServices recorder(answers);
        ObjectRecord records[kMaxFoundRecords];
        ParseDesignationWith(c.text, 0.0, nullptr, nullptr, records, recorder.Services());
        // ASSERT rather than EXPECT, because the next line reads element 0, which does not exist
        // if nothing was asked.
        ASSERT_EQ(recorder.crossQueries.size(), 1u) << c.text;
        EXPECT_EQ(recorder.crossQueries[0], c.query) << c.text;
    }
}

TEST(DesignationGrammar, NullArgumentsAndCrossClasses) {
    ObjectRecord records[kMaxFoundRecords];
    // A null text or null records array gives 0, the same as a text that finds nothing.
    EXPECT_EQ(ParseDesignation(nullptr, 0.0, nullptr, nullptr, records), 0);
    EXPECT_EQ(ParseDesignation("HR 7001", 0.0, nullptr, nullptr, nullptr), 0);
    // Indexed by cross class: class 0 gives type 10 and class 7 gives 17.
    const int32_t expected[] = {10, 11, 9, 8, 6, 7, 16, 17};
    for (int32_t cls = 0; cls < 8; ++cls) EXPECT_EQ(ObjectTypeFromCrossIndexClass(cls), expected[cls]);
    // Values just outside 0 ... 7 and far from it must give -1, so a class cannot be used as an
    // unchecked table index.
    for (int32_t cls : {-1, 8, 255, 1 << 30}) EXPECT_EQ(ObjectTypeFromCrossIndexClass(cls), -1);
}

}  // namespace

// ---- With the real finders ------------------------------------------------------

namespace ferrimo::test {
namespace {

// A night at a site in the north, as the importer passes one.
struct Night {
    // Must stay declared before time, whose initialiser reads it; members are initialised in the
    // order of declaration.
    LocationRecord site = MakeSite(-10.0, 45.0, 0.0, 1.0);
    TimeContext time = LocalContext(site, 6, 1, 2022, 22.0);
};

using DemoParser = DemoCatalogs;

TEST_F(DemoParser, DesignationsOfTheDemoDisc) {
    Night night;
    // The 'Alpha Cen A' row expects cen + 1 as its qualifier, while the object id found for 'CMa'
    // is the plain index cma. With the index raised by one, the first constellation differs from
    // the 0 of the rows without a qualifier.
    const int cen = FindConstellationByAbbrev("Cen");
    const int cma = FindConstellationByAbbrev("CMa");
    struct Case {
        const char* text;
        // Set for the minor planet and the comets, which are found only when a time is passed. The
        // other rows pass null for both site and time.
        bool withTime;
        uint8_t type, kind;
        double ra, dec;  // J2000 hours and degrees; 99 not checked
        uint32_t qualifier;
    } cases[] = {
        {"HR 7001", false, kObjectStar, 5, 18.6156, 38.7836, 0},          // Vega
        {"NGC 224", false, kObjectGalaxy, 3, 0.7123, 41.2689, 0},         // M 31
        {"M 57", false, kObjectPlanetaryNebula, 2, 18.8931, 33.0292, 0},  // the Ring Nebula
        {"Sirius", false, kObjectStar, 1, 6.7525, -16.7161, 0},
        {"Alpha Cen A", false, kObjectStar, 2, 14.6600, -60.8339, static_cast<uint32_t>(cen + 1)},
        {"(433) Eros", true, kObjectMinorPlanet, 2, 99, 99, 0},
        {"2P/Encke", true, kObjectComet, 3, 99, 99, 0},
        {"29P", true, kObjectComet, 3, 99, 99, 0},
        {"CMa", false, kObjectConstellation, 1, 99, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const bool guarded : {false, true}) {
            std::string plain = c.text;
            GuardedText page(c.text);
            ObjectRecord records[kMaxFoundRecords];
            const int32_t count = ParseDesignation(guarded ? page.c_str() : plain.c_str(), 0.0,
                                                   c.withTime ? &night.site : nullptr,
                                                   c.withTime ? &night.time : nullptr, records);
            // Ends the test on any other count, so the fields of records[0] are read only after a
            // find.
            ASSERT_EQ(count, 1);
            EXPECT_EQ(plain, c.text);
            const ObjectRecord& r = records[0];
            // The unary plus hands gtest a value instead of a reference to the field, and promotes
            // small integers to int, so a failure prints a number and not a character.
            EXPECT_EQ(+r.objectType, c.type);
            EXPECT_EQ(+r.designationKind, c.kind);
            EXPECT_EQ(+r.designationQualifier, c.qualifier);
            // The low seven bits must be 0 even for 'Alpha Cen A', although a component letter was
            // typed. The top bit is left out of the check.
            EXPECT_EQ(r.component & 127, 0);
            // 99 can be no real position, being above 24 hours and 90 degrees, so it serves as the
            // mark for rows without fixed coordinates.
            if (c.ra != 99) {
                // The tolerance of 2e-4 radians is about 41 arcseconds, well above the rounding of
                // the table: half of the last digit of an hour value, 0.00005 h, is 2.7
                // arcseconds.
                EXPECT_NEAR(+r.catalogRa, c.ra * kHourToRad, 2e-4);
                EXPECT_NEAR(+r.catalogDec, c.dec * kDegToRad, 2e-4);
            }
            if (c.withTime) {
                EXPECT_GE(+r.transitTime, 0.0f);
            }
        }
    }
    // Ids that the look-ups name.
    ObjectRecord records[kMaxFoundRecords];
    ASSERT_EQ(ParseDesignation("CMa", 0.0, nullptr, nullptr, records), 1);
    EXPECT_EQ(+records[0].objectId, static_cast<uint32_t>(cma));
    ASSERT_EQ(ParseDesignation("(433) Eros", 0.0, &night.site, &night.time, records), 1);
    EXPECT_EQ(+records[0].objectId, 433u);
    ASSERT_EQ(ParseDesignation("2P/Encke", 0.0, &night.site, &night.time, records), 1);
    EXPECT_EQ(+records[0].objectId, 1u);  // record 1 of the comet table: 2P
    // Without a time the moving objects are not found.
    EXPECT_EQ(ParseDesignation("(433) Eros", 0.0, nullptr, nullptr, records), 0);
}

// Random texts of prefix fragments, digits, blanks, signs, parentheses,
// slashes, '*' and bytes above 127 through the real parser: every result in
// -1 ... 3, every text unchanged and never read past its end.
TEST_F(DemoParser, RandomTexts) {
    Night night;
    // Prefixes stand here with and without their blank, and some are cut short, so that random
    // joins reach many rows of the grammar and also narrowly miss them.
    const std::vector<std::string> fragments = {
        "HR ", "HD ", "NGC ",  "N ",   "IC ",   "M ",           "Messier ", "MPN ", "(",    ")",      "C/",
        "P/",  "P",   "ESO ",  "SC",   "PN G",  "Gum",          "Sh 2-",    "Q",    "B ",   "Alpha ", "Cen",
        "Cyg", "CMa", "Mar",   "Col",  "King ", "Sirius",       "Alb",      "TYC ", "GSC ", "BD ",    "CP ",
        "A ",  "*",   "Orion", "Eros", "Encke", "van den Bergh"};
    const std::string singles = "0123456789 -+()/*";
    // A fixed seed repeats the same engine output on each run, so a failing text can be met again.
    // The distributions may turn it into other texts on another standard library.
    std::mt19937 random(6107);
    // Lengths from 0 to 100 take in the empty text and texts beyond the 63 characters the parser
    // reads.
    std::uniform_int_distribution<int> length(0, 100), choice(0, 9), byte(0x80, 0xFF);
    int found = 0;
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        const int target = length(random);
        while (static_cast<int>(text.size()) < target) {
            const int c = choice(random);
            // Of the ten equally likely values, 0 to 3 add a fragment, 4 to 8 a single character
            // and 9 a byte from 0x80 to 0xFF. None of them adds a zero byte, so the C string on
            // the page has the full length of text.
            if (c < 4) {
                text += fragments[std::uniform_int_distribution<std::size_t>(0, fragments.size() - 1)(random)];
            } else if (c < 9) {
                text += singles[std::uniform_int_distribution<std::size_t>(0, singles.size() - 1)(random)];
            } else {
                text += static_cast<char>(byte(random));
            }
        }
        // The last fragment may overshoot the target: with a target of 5, 'HR ' and 'Messier '
        // make 11 characters and are cut to 'HR Me'. This also yields prefixes broken off in the
        // middle.
        text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(target)));
        SCOPED_TRACE(text);
        GuardedText page(text);
        ObjectRecord records[kMaxFoundRecords];
        // One text in ten, 300 of the 3000, is read with a site and time, so the look-ups of
        // moving objects are reached as well.
        const bool withTime = n % 10 == 0;
        const int32_t count = ParseDesignation(page.c_str(), 0.0, withTime ? &night.site : nullptr,
                                               withTime ? &night.time : nullptr, records);
        ASSERT_GE(count, -1);
        ASSERT_LE(count, 3);
        ASSERT_EQ(std::string(page.c_str()), text);
        if (count > 0) ++found;
    }
    // Keeps the test from passing on texts that all lead nowhere: more than 50 of the 3000 have to
    // find something.
    EXPECT_GT(found, 50);
}

// The importer's road for a 1.x user star that the catalogs do not hold.
using FixtureParser = FinderFolders;

TEST_F(FixtureParser, UnknownUserStarNameFindsNothing) {
    // The tables have to be in place before the parser is called. The '61 Cyg' find at the end
    // shows that they are read, so the 0 for '12 Cyg b' does not merely come from absent files.
    WriteStarFinderTables();
    const std::string name = "12 Cyg b";
    GuardedText page(name);
    ObjectRecord records[kMaxFoundRecords];
    EXPECT_EQ(ParseDesignation(page.c_str(), 0.0, &site_, nullptr, records), 0);
    EXPECT_EQ(std::string(page.c_str()), name);
    // The fixture's own Flamsteed star is found the same way.
    EXPECT_EQ(ParseDesignation("61 Cyg", 0.0, &site_, nullptr, records), 1);
    EXPECT_EQ(+records[0].objectId, 105u);
}

// The user's minor planets and comets are asked before the built-in
// catalogs, which answer when the user stores hold nothing.
TEST_F(FixtureParser, UserSmallBodiesBeforeTheCatalogs) {
    // All three stores are written before the first look-up. Without the catalog comets the '1P'
    // rows would have nothing to fall back on, and without the user bodies the order of the search
    // could not be seen.
    ASSERT_TRUE(WriteFixtureComets());
    ASSERT_TRUE(WriteFixtureMinorPlanets());
    ASSERT_TRUE(WriteFixtureUserSmallBodies());
    // Two hours, 2/24 of a day, before the J2000 day, in terrestrial time.
    TimeContext time = ContextAtTT(kJ2000Day - 2.0 / 24.0, site_);
    struct Case {
        const char* text;
        uint8_t type, kind;
        uint32_t id;
    } cases[] = {
        {"(433) Eros", kObjectUserMinorPlanet, 2, kUserErosId},
        {"MPN 1", kObjectUserMinorPlanet, 2, kUserCeresId},
        {"Eros", kObjectUserMinorPlanet, 1, kUserErosId},
        {"C/1995 O1 (Hale-Bopp)", kObjectUserComet, 2, kUserHaleBoppId},
        {"2P/Encke", kObjectUserComet, 3, kUserEnckeId},
        {"2P", kObjectUserComet, 3, kUserEnckeId},
        {"Encke", kObjectUserComet, 1, kUserEnckeId},
        {"1P/Halley", kObjectComet, 3, 0},  // no user comet 1P: record 0 of the catalog
        {"1P", kObjectComet, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ObjectRecord records[kMaxFoundRecords];
        // Exactly one record: a hit in the user store ends the search, so the catalog's entry for
        // the same body is not added.
        ASSERT_EQ(ParseDesignation(c.text, 0.0, &site_, &time, records), 1);
        EXPECT_EQ(+records[0].objectType, c.type);
        EXPECT_EQ(+records[0].designationKind, c.kind);
        // Id 0 is a real record here, Halley's, so the id alone does not tell a find from none;
        // the count and type are checked first.
        EXPECT_EQ(+records[0].objectId, c.id);
        EXPECT_NE(+records[0].altitude, -1.0);
        EXPECT_GE(+records[0].transitTime, 0.0f);
        EXPECT_LE(+records[0].transitTime, 24.0f);
        // Without a time the moving objects are not found.
        EXPECT_EQ(ParseDesignation(c.text, 0.0, &site_, nullptr, records), 0);
    }
}

}  // namespace
}  // namespace ferrimo::test
