// The catalog tables: the notes table read note by note, records of a
// fixed-size table read through the shared record seek, and the
// constellation tables (names looked up, bounding boxes, boundary rectangles
// and the part that holds a few positions).
// Input: the notes table, connames, conbound, conrect, a table of 22-byte
// records after the 4-byte table header (parts).
#include <string>

#include "catalogs/access.h"
#include "catalogs/constellations.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

// The tables' paths once the folders are set ("c0/", "c1/", "c2/").
std::vector<std::string> TablePaths() {
    // Setting the folders is a side effect that outlives the call, so callers that don't want it
    // must reset them.
    SetCatalogFolders("c0", "c1", "c2");
    std::vector<std::string> paths;
    for (int table : {kTableNotes, kTableConNames, kTableConBound, kTableConRect, kTableNgc})
        paths.push_back(BuildCatalogTablePath(table, CatalogTableFolder(table)));
    return paths;
}

// Reads numbers 1 to 8 in turn, then one far beyond any small table, then note 3 with a stated
// size of 2 bytes, which forces the text to be cut. The seed has four notes, so 5 to 8 ask for
// more than it holds.
void Notes() {
    FILE* file = OpenNotesTable();
    if (!file) return;
    char text[200];
    for (uint32_t n = 1; n <= 8; ++n) ReadCatalogNote(file, n, text, sizeof text);
    ReadCatalogNote(file, 0xFFFFFF, text, sizeof text);
    ReadCatalogNote(file, 3, text, 2);
    std::fclose(file);
}

// Reads records in sequence and treats the first three bytes of each as the number of another
// record to fetch.
void Records() {
    FILE* file = OpenCatalogTable(kTableNgc);
    if (!file) return;
    uint8_t record[22];
    if (SkipTableHeader(file)) {
        // The jump below moves the position of the same file, so the next turn goes on from there.
        // Since the numbers come from the input and may lead back, 64 turns is the limit.
        for (int i = 0; i < 64 && ReadCatalogRecord(file, kNextRecord, 1, record, sizeof record, 4); ++i) {
            uint32_t number = 0;
            Unpack24Bit(record, &number);
            if (number != kNone24Bit) ReadCatalogRecord(file, number, 1, record, sizeof record, 4);
        }
    }
    // A record number near the top of 32 bits: times 22 it is 94,489,280,468, so the offset
    // doesn't fit in 32 bits.
    ReadCatalogRecord(file, 0xFFFFFFFEu, 0, record, sizeof record, 4);
    std::fclose(file);
}

void Constellations() {
    FindConstellationByName("ori");
    FindConstellationByName("Ursa");
    if (FILE* names = OpenConstellationNameTable()) {
        char name[kConstellationNameSize];
        double ra = 0, dec = 0;
        // The limit of 100 ends the walk even if the input makes the table much longer.
        for (int i = 0; i < 100 && ReadConstellationName(names, kNextRecord, name, &ra, &dec); ++i) {}
        std::fclose(names);
    }
    if (FILE* bounds = OpenConstellationBoundsTable()) {
        double box[4];
        for (int i = 0; i < 100 && ReadConstellationBounds(bounds, kNextRecord, box); ++i) {}
        ReadConstellationBounds(bounds, 88, box);
        std::fclose(bounds);
    }
    ConstellationRect rects[kMaxRectsPerPart];
    for (uint32_t part : {0u, 1u, 75u, 88u, 89u}) {
        // Only the first `count` rectangles were filled in, so that count goes on to the position
        // test.
        int count = LoadConstellationRects(part, rects, kMaxRectsPerPart);
        IsPositionInRects(1.0, 0.2, 0.0, rects, count);
    }
    // The declination follows the right ascension: 0.0 gives -0.7 and 6.2 gives 0.85.
    for (double ra : {0.0, 1.5, 3.2, 6.2}) FindConstellation(ra, ra / 4 - 0.7, 0.1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and kept as full paths, so the parts can be written before the folders are set
    // again.
    static const std::vector<std::string> paths = TablePaths();
    PutInputParts(paths, data, size, {}, kEveryPart);
    // Needed for each input, because the reset at the end of the previous one undid the folders.
    SetCatalogFolders("c0", "c1", "c2");
    Notes();
    Records();
    Constellations();
    ResetCatalogFolders();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    const std::vector<std::string> paths = TablePaths();
    ResetCatalogFolders();
    std::vector<NameFixture> names;
    std::vector<BoundFixture> bounds;
    std::vector<std::vector<RectFixture>> rects;
    for (int part = 0; part < kConstellationPartCount; ++part) {
        // Spreads the parts over the sky in even steps: part 10 lies at -2.4 and -1.0 radians
        // before conversion.
        const int32_t ra = AngleToRaw(part * 0.07 - 3.1), dec = AngleToRaw(part * 0.03 - 1.3);
        names.push_back({"Part " + std::to_string(part), ra, dec});
        bounds.push_back({ra, ra + 1000000, dec, dec + 2000000});
        // The second rectangle is one raw unit wide and high and lies inside the first.
        rects.push_back({{ra, ra + 50000000, dec, dec + 30000000}, {ra + 1, ra + 2, dec + 3, dec + 4}});
    }
    std::string table;
    PutU8(table, 3), PutU8(table, 0xD9), PutU8(table, 0), PutU8(table, 2);
    // Each record is the number of the next one, low byte first, and 19 filler letters, 22 bytes
    // in all. Record 1 is 02 00 00 and then 'B' 19 times; record 5 holds kNone24Bit and ends the
    // chain.
    for (uint32_t n = 1; n <= 5; ++n) {
        const uint32_t next = n < 5 ? n + 1 : kNone24Bit;
        PutU8(table, next & 0xFF), PutU8(table, (next >> 8) & 0xFF), PutU8(table, next >> 16);
        table += std::string(19, static_cast<char>('A' + n));
    }
    // The 300-letter note is longer than the 200-byte buffer that Notes reads into.
    std::vector<NoteFixture> notes = {{"First note"}, {"", false}, {std::string(300, 'n')}, {"past", true, 9000}};
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"tables", JoinParts({BuildNotesTable(notes), BuildConNames(names), BuildConBound(bounds),
                                          BuildConRect(rects), table})});
    return seeds;
}
