// The main star table and the variable-star tables: stars read by number
// and in sequence, decoded with every field and with the display designation
// (which reads the star names, the variables and the double stars); variable
// names parsed and looked up; a constellation's list of variables read to its
// end; the variability explanations of every group and type into small
// buffers; the suspected variables read in sequence.
// Input: the first byte picks a group, the rest is its parts; "stars" and
// "ccdm_i" are sparse parts (fuzz_support.h), text parts hold one name a line.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "catalogs/access.h"
#include "catalogs/double_stars.h"
#include "catalogs/stars.h"
#include "catalogs/variables.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/main_stars.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/variable_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

// The first input byte chooses a group; Parts names its files, PutCatalogParts writes them, and
// one function per group reads them back through the catalogue code. Where a group's first part
// has an empty name, it is no table but control bytes or text handed to that function. The
// functions throw most results away and look for broken promises instead: text without an end,
// counts outside their arrays, writes past a given size. FuzzSeeds builds small tables in the same
// order of parts, some with values damaged on purpose. The enum's order is part of the input
// format and has to match the rows in Parts.
enum Group : uint8_t { kStars, kVariableNames, kVariableLists, kExplanations, kNsv, kGroupCount };

// Upper limit for one sequential read, so that a long table, or a list that never reports its end,
// can't hold up a run.
constexpr int kMaxRun = 300;

// One row per Group value, in the enum's order. The order within a row is the order of the parts
// in the input, so a new file in the middle would shift the meaning of stored inputs. The
// reference stays valid because the table is static.
const std::vector<PartFile>& Parts(Group group) {
    static const std::vector<PartFile> parts[kGroupCount] = {
        {{""},
         {"main/stars.bin", true},
         {"main/csn.bin"},
         {"main/vindex.bin"},
         {"main/vref.bin"},
         {"main/ccdm_i.bin", true},
         {"main/ccdm.bin"}},
        {{""}, {"main/vindex.bin"}, {"main/vref.bin"}},
        {{"main/vnames.bin"}},
        {{""}, {"main/varexpl.bin"}},
        {{"main/nsvref.bin", true}},
    };
    return parts[group];
}

void Stars(std::string_view control) {
    std::unique_ptr<FILE, int (*)(FILE*)> stars(OpenStarTable(), &std::fclose);
    if (!stars) return;
    FILE* file = stars.get();
    // Numbers on both sides of each boundary: the start of the table, the change from full to
    // short records after kFullStarCount, and the end at kStarCount. The two extremes of int32_t
    // would show an offset worked out in too narrow a type.
    std::vector<int32_t> numbers = {INT32_MIN,
                                    -2,
                                    0,
                                    1,
                                    2,
                                    3,
                                    kFullStarCount - 1,
                                    kFullStarCount,
                                    kFullStarCount + 1,
                                    kFullStarCount + 2,
                                    kStarCount,
                                    kStarCount + 1,
                                    INT32_MAX};
    for (int32_t n : LittleEndianKeys(control, 16)) numbers.push_back(n);
    StarEntry entry;
    for (int32_t n : numbers) {
        SeekStar(file, n);
        for (FieldMask mask :
             {kFieldAll, FieldMask{kFieldIdentifiers | kFieldDisplayDesignation}, FieldMask{kFieldPosition}, 0}) {
            // Cleared for each mask, since a mask without the designation may leave that field
            // unwritten. The check would otherwise look at text from the read before.
            std::memset(&entry, 0, sizeof entry);
            if (ReadStarRecord(file, n, &entry, mask)) CheckTerminated(entry.designation, sizeof entry.designation);
        }
        // A short run on from there.
        for (int k = 0; k < 3 && ReadStarRecord(file, kNextEntry, &entry, kFieldAll); ++k)
            CheckTerminated(entry.designation, sizeof entry.designation);
    }
    // A read with no entry to fill, in contrast to the reads above.
    ReadStarRecord(file, 1, nullptr, kFieldAll);
    char spectral[kSpectralTextSize];
    for (uint32_t code : {0u, 1u, 0x10u, 0xFFFFu, 0x7FFu, 0x8002u}) {
        FormatSpectralText(static_cast<uint16_t>(code), spectral);
        CheckTerminated(spectral, sizeof spectral);
    }
}

void VariableNames(std::string_view text) {
    std::vector<std::string> names = TextLines(text, 12, 80);
    // Added to whatever the input holds, so that even an empty text part tries single letters,
    // letter pairs, a V number, Greek names and the empty string.
    for (const char* name : {"RR Lyr", "Delta Cep", "ZZ Car", "V1500 Cyg", "R Cyg", "Alpha Cep", ""})
        names.push_back(name);
    // May be null when the tables don't open. The parsing and the lookups below run all the same
    // and are then handed the null pointer; only the reads by record number are skipped.
    std::unique_ptr<VariableTables, decltype(&CloseVariableTables)> tables(OpenVariableTables(), &CloseVariableTables);
    static VariableStarEntry entries[8];
    for (const std::string& name : names) {
        // The parser must leave the caller's text as it was.
        const std::string before = name;
        int constellation = 0, candidates[kVariableCandidates];
        const int count = ParseVariableStarDesignation(&constellation, candidates, name.c_str());
        // The count is used as the bound for reading candidates just below, so it has to lie in 0
        // to kVariableCandidates. A changed name would mean that the parser wrote into the string
        // it was given.
        if (name != before || count < 0 || count > kVariableCandidates) __builtin_trap();
        for (int i = 0; i < count; ++i) {
            char formatted[kVariableNameSize];
            FormatVariableStarDesignation(constellation, candidates[i], 1, formatted);
            CheckTerminated(formatted, sizeof formatted);
        }
        FindGreekLetter(name.c_str());
        // The second pass leaves room for a single match, so a name that fits several stars must
        // be cut off at the capacity instead of filling further entries.
        for (int capacity : {8, 1}) {
            const int found = FindVariableStarByDesignation(tables.get(), name.c_str(), entries, capacity, kFieldAll);
            if (found < 0 || found > capacity) __builtin_trap();
            for (int i = 0; i < found; ++i) {
                CheckTerminated(entries[i].name, sizeof entries[i].name);
                char type[24];
                FormatVariabilityType(entries[i].items, entries[i].itemCount, type, sizeof type);
            }
        }
    }
    if (tables) {
        VariableStarEntry entry;
        const int32_t count = EntriesToRead("main/vref.bin", kVrefRecordSize, kMaxRun);
        for (int32_t n : {0, -2, kVrefRecords, kVrefRecords + 1})
            ReadVariableStarRecord(tables.get(), n, &entry, kFieldAll);
        for (int32_t n = 1; n <= count; ++n) {
            if (!ReadVariableStarRecord(tables.get(), n, &entry, kFieldAll)) continue;
            // Checked before the formatter is told to read that many items from the entry's fixed
            // array.
            if (entry.itemCount > kVariableTypeSlots) __builtin_trap();
            char type[64];
            FormatVariabilityType(entry.items, entry.itemCount, type, sizeof type);
        }
        // Reading record 1 puts the position back to the start; the loop above left it further on.
        // The run from there asks for a single field mask, 8, where the numbered reads asked for
        // all fields.
        ReadVariableStarRecord(tables.get(), 1, &entry, kFieldAll);
        for (int k = 0; k < kMaxRun && ReadVariableStarRecord(tables.get(), kNextEntry, &entry, 8); ++k) {}
    }
}

void VariableLists() {
    std::unique_ptr<VariableList, decltype(&CloseVariableList)> list(OpenVariableList(), &CloseVariableList);
    if (!list) return;
    uint32_t record = 0;
    char name[kVariableNameSize];
    // Reads an entry before any constellation has been selected.
    ReadVariableListEntry(list.get(), 0, &record, name);
    // There are 88 constellations, numbered from 1, so 0 and 89 try the numbers just outside on
    // either side.
    for (int constellation = 0; constellation <= 89; ++constellation) {
        const int count = SelectVariableConstellation(list.get(), constellation);
        // Runs whatever count says, so a constellation reported as empty or failed is read too.
        // The loop ends at the first entry refused, or at kMaxRun.
        for (int k = 0; k < kMaxRun && ReadVariableListEntry(list.get(), kNextEntry, &record, name); ++k)
            CheckTerminated(name, sizeof name);
        if (count > 0) {
            // By number: below the start, the first, the last and one past the last. The record
            // pointer is null here and the name pointer in the call after, so each output is left
            // out once.
            for (int32_t i : {-2, 0, count - 1, count}) ReadVariableListEntry(list.get(), i, nullptr, name);
            ReadVariableListEntry(list.get(), 0, &record, nullptr);
        }
    }
}

// Goes through 8 groups of 16 types, 128 rounds, and changes the buffer sizes from round to round.
// Round supplies the sizes, the place in the control bytes and the text number, so one input gives
// the same calls each time.
void Explanations(std::string_view control) {
    std::unique_ptr<FILE, int (*)(FILE*)> varexpl(OpenCatalogTable(kTableVarexpl), &std::fclose);
    const std::size_t capacities[] = {1, 2, 9, 300};
    int round = 0;
    for (uint32_t group = 0; group < 8; ++group) {
        for (uint32_t type = 0; type < 16; ++type, ++round) {
            VariableTypeItem item{group, type, (type & 1) ? 128u : 0u, {type, 15 - type, group, 3}, type % 5};
            // Subtypes from the control bytes, where it has them.
            for (uint32_t j = 0; j < kVariableSubtypeSlots; ++j) {
                // The control bytes are used over and over: with the seed's six bytes, position 6
                // is byte 0 again. The max with 1 keeps the remainder from dividing by zero when
                // there are none. The mask limits a subtype to 0 to 31.
                const std::size_t at = (round * kVariableSubtypeSlots + j) % std::max<std::size_t>(control.size(), 1);
                if (!control.empty()) item.subtypes[j] = static_cast<unsigned char>(control[at]) & 0x1F;
            }
            // The heading size changes every round and the explanation size every fourth, so 16
            // rounds cover all 16 pairs. Round 6, for example, gives 9 bytes for the heading and 2
            // for the explanation.
            const std::size_t headingSize = capacities[round % 4], explanationSize = capacities[(round / 4) % 4];
            // One byte more than the largest capacity, 300, so that the byte just behind the
            // permitted size exists even then.
            char heading[301], explanation[301];
            std::memset(heading, 'x', sizeof heading);
            std::memset(explanation, 'x', sizeof explanation);
            if (ExplainVariabilityType(item, heading, headingSize, explanation, explanationSize)) {
                CheckTerminated(heading, headingSize);
                CheckTerminated(explanation, explanationSize);
            }
            // The first byte past each given size must still hold the 'x' it was filled with. This
            // is checked whether or not the call succeeded, while the end of the text is checked
            // only on success.
            if (heading[headingSize] != 'x' || explanation[explanationSize] != 'x') __builtin_trap();
            char text[300];
            // Starts as an empty string, so the check below also holds when neither read writes
            // anything.
            text[0] = '\0';
            ReadIndexedText(item, varexpl.get(), text, headingSize);
            // Round reaches 127, so the numbers run from 0 to 119. The seed's table has 110 texts,
            // which leaves some numbers past its end.
            ReadIndexedTextB(varexpl.get(), static_cast<int>(round % 120), text, explanationSize);
            // Both reads share the buffer under different sizes, so the end of the text is only
            // sure to lie within the larger one.
            CheckTerminated(text, std::max(headingSize, explanationSize));
            char typeText[16];
            // The remainder by 3 leaves out the last capacity, 300, which would be more than the
            // 16 bytes of typeText. The sizes used are 1, 2 and 9.
            FormatVariabilityType(&item, 1, typeText, capacities[round % 3]);
        }
    }
}

void Nsv() {
    std::unique_ptr<FILE, int (*)(FILE*)> nsv(OpenNsvTable(), &std::fclose);
    if (!nsv) return;
    NsvEntry entry;
    for (int32_t n : {INT32_MIN, -2, 0, 1, 5, kNsvRecords, kNsvRecords + 1}) {
        // The entry is not cleared between masks, so its text is checked only after a read that
        // asked for every field.
        for (FieldMask mask : {kFieldAll, 8, 0})
            if (ReadNsvRecord(nsv.get(), n, 0, &entry, mask) && mask == kFieldAll)
                CheckTerminated(entry.text, sizeof entry.text);
        for (int k = 0; k < 20 && ReadNsvRecord(nsv.get(), kNextEntry, 0, &entry, kFieldAll); ++k) {
            // Both ends are tested because the count goes to the formatter as the number of items
            // to read from a fixed array.
            if (entry.itemCount < 0 || entry.itemCount > kNsvTypeSlots) __builtin_trap();
            char type[32];
            FormatVariabilityType(entry.items, entry.itemCount, type, sizeof type);
        }
    }
    ReadNsvRecord(nsv.get(), 0, 1, &entry, kFieldAll);
    ReadNsvRecord(nsv.get(), 1, 0, nullptr, kFieldAll);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The remainder gives every byte a group: with five groups, 7 picks kVariableLists.
    const Group group = static_cast<Group>(data[0] % kGroupCount);
    const std::vector<PartFile>& files = Parts(group);
    const std::vector<std::string_view> parts = PutCatalogParts(files, data + 1, size - 1);
    switch (group) {
        case kStars: Stars(parts[0]); break;
        case kVariableNames: VariableNames(parts[0]); break;
        // Takes no argument because this group has no control part: its parts[0] is the table
        // itself.
        case kVariableLists: VariableLists(); break;
        case kExplanations: Explanations(parts[0]); break;
        default: Nsv(); break;
    }
    // Done after the group's function has returned, when its owning pointers have already closed
    // the tables.
    ResetCatalogFolders();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    constexpr int kAql = 5, kCar = 17, kCep = 20, kCyg = 31, kLyr = 52;
    std::vector<FuzzSeed> seeds;
    // The parts must come in the order of the group's row in Parts, with the control part first
    // where there is one.
    auto add = [&](const char* name, Group group, std::vector<std::string> parts) {
        seeds.push_back(GroupSeed(name, group, parts));
    };

    // Stars with each kind of designation, a short one, and the tables the
    // designations read.
    FullStarFixture named;
    named.commonName = 2;
    named.spectralClass = 4, named.subclass = 25, named.luminosity = 5;
    named.colour = 650;
    FullStarFixture variable;
    variable.variable = 2;
    FullStarFixture bayer;
    bayer.bayer = {61, 30, 1, 2};
    FullStarFixture dm;
    dm.bd = {'+', 12, 345, 'a'};
    dm.cd = {'-', 22, 1, ' '};
    FullStarFixture dbl;
    dbl.ccdm = 1;
    FullStarFixture tycho;
    tycho.tyc1 = 4000, tycho.tyc2 = 12, tycho.tyc3 = 1;
    ShortStarFixture faint;
    faint.tyc1 = 3, faint.tyc2 = 7, faint.tyc3 = 2;
    std::vector<SparseRun> stars;
    int32_t n = 1;
    // Stars count from 1 and records from 0, so star n is written at (n - 1) records. The six
    // fixtures become stars 1 to 6.
    for (const FullStarFixture& s : {named, variable, bayer, dm, dbl, tycho})
        stars.push_back({uint64_t(n++ - 1) * kStarRecordSize, FullStarBytes(s)});
    stars.push_back({uint64_t(kFullStarCount - 1) * kStarRecordSize, FullStarBytes(dm)});
    stars.push_back({kShortStarsOffset, ShortStarBytes(faint)});
    // The last short record: its index among the short ones is kStarCount - kFullStarCount - 1,
    // counted from 0.
    stars.push_back(
        {kShortStarsOffset + uint64_t(kStarCount - kFullStarCount - 1) * kShortStarRecordSize, ShortStarBytes(faint)});
    VariableCatalogBytes variables = BuildVariableCatalog({{kCyg, {Variable(kCyg, 1, 7), Variable(kCyg, 2)}, {}}});
    CcdmComponentFixture a{"STF3062", 61, 5, 1, 2, 65535, 'A', 'B', 1500, 650, 3, 1};
    CcdmSystemFixture system;
    system.raPart = 22, system.decPart = 2705;
    system.components = {a};
    CcdmTableBytes ccdm = BuildCcdmTables({system});
    std::string control;
    // Two more numbers for Stars to read: 4, the star with the two zone designations, and the
    // first short star, directly after the full records.
    for (int32_t k : {4, kFullStarCount + 1}) PutI32(control, k);
    add("stars", kStars,
        {control, SparsePart(kStarTableSize, stars), BuildStarNameTable({"Sirius", std::string(460, 'N')}),
         variables.vindex, variables.vref, SparsePartOf(ccdm.systems), ccdm.components});

    // Slots stand in the order of variable star letters. R to Z are 1 to 9 and the 45 pairs RR to
    // ZZ follow, so ZZ is 54 and goes into slot 53. The slots before it stay empty.
    std::vector<VrefFixture> carSlots(54);
    carSlots[53] = Variable(kCar, 54, 1001, 1002);
    VrefFixture typed = Variable(kLyr, 11, 5);
    typed.types = {{1, 9, true, {2}}, {4, 0, false, {}}};
    std::vector<VrefFixture> lyrSlots(10);
    lyrSlots[9] = typed;
    VariableConstellationFixture cep{kCep, {}, {Variable(kCep, 9004, 4001, 0, 1), Variable(kCep, 9005)}};
    VariableConstellationFixture corrupt{kAql, {Variable(kAql, 1)}, {}};
    // An offset 64 below 2^32: adding 64 or more to it in 32 bits wraps round to the start of the
    // file. The name "R Aql" in the text part asks for this constellation.
    corrupt.offsetOverride = 0xFFFFFFC0;
    variables = BuildVariableCatalog({{kCar, carSlots, {Variable(kCar, 9001, 3001), Variable(kCar, 9112, 2001)}},
                                      cep,
                                      {kLyr, lyrSlots, {}},
                                      {kCyg, {Variable(kCyg, 1, 7)}, {}},
                                      corrupt});
    add("variable-names", kVariableNames,
        {"ZZ Car\nDelta Cep\nRR Lyr\nV335 Cyg\nR Aql\nomicron Cet\nQ Xyz", variables.vindex, variables.vref});

    std::string vnames = BuildVnames({{kCyg, {{1, 0, 100}, {10, 0, 110}, {9004, 2, 120}}}, {kLyr, {{10, 0, 200}}}});
    // Overwrites one byte in the six-byte entry of constellation 52, at 51 * 6 + 4 = 310, after
    // the table was built well-formed.
    vnames[(kLyr - 1) * 6 + 4] = 2;
    add("variable-lists", kVariableLists, {vnames});

    std::vector<ExplanationFixture> texts;
    for (int k = 0; k < 110; ++k) texts.push_back({"T" + std::to_string(k)});
    // The last text claims 5000 bytes but has the four of "T109", so its stated length runs past
    // both the text and the callers' buffers.
    texts.back().lengthOverride = 5000;
    // The length is given because the bytes include a zero, at which a plain literal would end
    // after three.
    add("explanations", kExplanations, {std::string("\x03\x01\x05\x00\x02\x04", 6), BuildVarexpl(texts)});

    NsvFixture five;
    five.ra = AngleToRaw(2.0);
    five.brightest = 1160, five.faintest = 310;
    five.star1 = 0xABCDEF;
    five.types = {{2, 1, true, {0}}, {1, 3, false, {1, 2}}};
    NsvFixture last;
    last.star1 = 14812;
    // The 26-byte records count from 1, so these are numbers 5, 6 and 14812. Nsv reads number 5
    // and then runs on, which brings it to the equal record 6.
    add("nsv", kNsv,
        {SparsePart(
            kNsvTableBytes,
            {{4 * 26, NsvRecordBytes(five)}, {5 * 26, NsvRecordBytes(five)}, {14811 * 26, NsvRecordBytes(last)}})});
    return seeds;
}
