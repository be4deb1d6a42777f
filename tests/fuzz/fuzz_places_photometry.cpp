// The places gazetteer, the five photometric tables and the one-star file:
// every record of each places file read (and the refused numbers around
// them), each place decoded with a region text into small name buffers; each
// photometric table read by number and in runs from the current position;
// "single.bin" read and unpacked.
// Input (parts): a control part (name buffer sizes, then the region text),
// places00-03, landolt, ddo, geneva, ubvri, uvby, single.bin.
#include <algorithm>
#include <cstring>
#include <string>

#include "catalogs/access.h"
#include "catalogs/photometry.h"
#include "catalogs/places.h"
#include "catalogs/supplemental.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

// Records read per file at most, so that a large input stays fast.
constexpr int32_t kMaxRecords = 400;

// The order here is the order of the input's parts: entry 0 is the control part, which the entry
// point picks by index, and the rest are files. The seed is packed from the same list, so moving
// an entry changes what existing inputs mean.
const std::vector<std::string>& Files() {
    static const std::vector<std::string> files = {"",
                                                   "gsc/places00.bin",
                                                   "gsc/places01.bin",
                                                   "gsc/places02.bin",
                                                   "gsc/places03.bin",
                                                   "main/landolt.bin",
                                                   "main/ddo.bin",
                                                   "main/geneva.bin",
                                                   "main/ubvri.bin",
                                                   "main/uvby.bin",
                                                   "single.bin"};
    return files;
}

// Decodes a place into buffers of the given sizes, checking that nothing is
// written past the size and that the result is terminated.
void Decode(const PlaceRecord& place, const char* region, std::string_view sizes) {
    // At most three size bytes are used, and an empty view decodes nothing. The remainder keeps
    // each capacity within 0 to 69, below the 80 bytes of name, so name[capacity] always exists; a
    // byte of 200 gives a capacity of 60.
    for (unsigned char size : sizes.substr(0, 3)) {
        const std::size_t capacity = size % 70;
        char name[80];
        std::memset(name, 'x', sizeof name);
        double lon = 0, lat = 0, offset = 0;
        int code = 0;
        DecodePlaceRecord(&place, region, &lon, &lat, &code, &offset, name, capacity);
        // The first byte past the stated capacity must still hold the filler. With capacity 0 that
        // is name[0], so nothing at all may be written.
        if (name[capacity] != 'x') __builtin_trap();
        // A buffer of capacity 0 has no room for a terminator, so only larger ones are checked.
        if (capacity > 0) CheckTerminated(name, capacity);
    }
}

void Places(std::string_view sizes, const std::string& region) {
    PlacesHandle* handle = OpenPlacesFiles();
    if (!handle) return;
    static const char* const groupFiles[] = {"gsc/places00.bin", "gsc/places01.bin", "gsc/places02.bin"};
    // Starts as the input's region text, so the place loop has a region to pass even when no group
    // record can be read.
    std::string lastGroup = region;
    // File numbers -1 and kPlaceGroupFiles lie just outside the valid range. The range test below
    // comes before groupFiles is indexed, so these two get a fixed count of 2 and five reads each,
    // from -2 to 2.
    for (int file = -1; file <= kPlaceGroupFiles; ++file) {
        const int32_t count = file >= 0 && file < kPlaceGroupFiles
                                  ? EntriesToRead(groupFiles[file], sizeof(PlaceGroupRecord), kMaxRecords)
                                  : 2;
        for (int32_t i = -2; i <= count; ++i) {
            PlaceGroupRecord group;
            if (!ReadPlaceGroupRecord(handle, file, i, &group)) continue;
            CheckTerminated(group.name, sizeof group.name);
            // Copied into a string because group ends with this iteration; the last group read is
            // the one that stays.
            lastGroup = group.name;
        }
    }
    const int32_t places = EntriesToRead("gsc/places03.bin", sizeof(PlaceRecord), kMaxRecords);
    for (int32_t i = -2; i <= places; ++i) {
        PlaceRecord place;
        if (!ReadPlaceRecord(handle, i, &place)) continue;
        // Odd record numbers, -1 included, take the last group's name as region, and even ones the
        // input's text.
        Decode(place, (i & 1) ? lastGroup.c_str() : region.c_str(), sizes);
        // The same place again without a region and with the sizes moved on by one byte: sizes 1,
        // 9, 40, 5 give 1, 9, 40 above and 9, 40, 5 here. The min keeps substr from throwing when
        // there are no size bytes.
        Decode(place, nullptr, sizes.substr(std::min<std::size_t>(1, sizes.size())));
    }
    ClosePlacesFiles(handle);
}

// One photometric table: how to open and read it, and the path and record size from which the
// number of records to try is worked out. The size must match the table's format, or the loops
// cover the wrong number of records.
struct Table {
    FILE* (*open)();
    int (*read)(FILE*, int32_t, PhotometryEntry*);
    const char* path;
    std::size_t recordSize;
};

void Photometry() {
    static const Table tables[] = {
        {OpenLandoltTable, ReadLandoltRecord, "main/landolt.bin", 62},
        {OpenDdoTable, ReadDdoRecord, "main/ddo.bin", 27},
        {OpenGenevaTable, ReadGenevaRecord, "main/geneva.bin", 40},
        {OpenUbvriTable, ReadUbvriRecord, "main/ubvri.bin", 23},
        {OpenUvbyTable, ReadUvbyRecord, "main/uvby.bin", 23},
    };
    for (const Table& table : tables) {
        FILE* file = table.open();
        if (!file) continue;
        PhotometryEntry entry;
        const int32_t count = EntriesToRead(table.path, table.recordSize, kMaxRecords);
        // The results of these two reads are ignored; the numbered reads below follow whatever
        // position they leave.
        table.read(file, 0, &entry);
        table.read(file, -2, &entry);
        for (int32_t n = 1; n <= count; ++n) {
            // The entry is checked only after a successful read. The short run below moves the
            // position on, so the next numbered read has to find its record from elsewhere.
            if (!table.read(file, n, &entry)) continue;
            if (entry.valueCount > kPhotometryMaxValues) __builtin_trap();
            CheckTerminated(entry.text, sizeof entry.text);
            // A short run on from there.
            for (int k = 0; k < 2 && table.read(file, kNextEntry, &entry); ++k) {}
        }
        // Goes back to record 1, then steps on until a read is refused. At most count + 1 steps
        // are made, so an uncapped count of 2 allows steps beyond record 2, while a capped table
        // still ends.
        table.read(file, 1, &entry);
        for (int32_t k = 0; k <= count && table.read(file, kNextEntry, &entry); ++k) {}
        std::fclose(file);
    }
}

void SingleStar() {
    char name[kSupplementalStarNameSize];
    double ra = 0, dec = 0, magnitude = 0;
    if (ReadSingleStar(name, &ra, &dec, &magnitude)) CheckTerminated(name, sizeof name);
    // Reads once more with every output null; the result does not matter, only that the call
    // returns.
    ReadSingleStar(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view control = PutInputParts(Files(), data, size, {}, kEveryPart)[0];
    // Up to four bytes are sizes and whatever follows is the region text; a shorter control part
    // leaves the region empty.
    const std::string_view sizes = control.substr(0, std::min<std::size_t>(4, control.size()));
    const std::string region(control.substr(sizes.size()));
    // The folders must be set before the tables are opened, and are reset at the end because the
    // fuzzer runs many inputs in one process.
    SetCatalogFolders("small", "main", "gsc");
    // Going through c_str() cuts the region at its first NUL byte.
    Places(sizes, region.c_str());
    Photometry();
    SingleStar();
    ResetCatalogFolders();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    PlacesFixture places;
    places.groups[0] = {{1, 0, 2, "North America"}, {2, -3, -1, "Negative"}};
    places.groups[1] = {{3, 0, 2, std::string(33, 'C')}};
    places.groups[2] = {{3, 1, 2, "Ohio"}};
    places.places = {
        {8450, 3975, -50, 1, "Columbus%OH"}, {-1000, -2000, 10, 0, "Dayton"}, {0, 0, 0, 0, std::string(33, 'P')}};
    // The first star has ordinary values; the second has the ends of the signed 16-bit range,
    // -32768 and 32767, and fields with all bits set.
    std::vector<PhotometryFixture> stars = {
        {AngleToRaw(1.0),
         AngleToRaw(0.3),
         {1200, -31000, 450, -30500, 10, 20, 30, 40, 50, 60, 70, 80, 90},
         {10, 20, 30, 40, 50, 60},
         0x8123,
         0xC5,
         7,
         9,
         "LANDOLT STAR",
         42},
        {AngleToRaw(-2.0), AngleToRaw(-1.1), {-32768, 32767}, {}, 0xFFFF, 0x43, 1, 2, "short", 0xFFFFFFFF},
    };
    std::vector<FuzzSeed> seeds;
    // The callback writes the files under the names in Files(), which are then packed in that
    // order. The control part has no file, so its bytes are inserted at the front afterwards.
    seeds.push_back({"all", PackWritten(Files(), [&] {
                         WritePlacesFiles("gsc", places);
                         PutFile("main/landolt.bin", BuildLandoltTable(stars));
                         PutFile("main/ddo.bin", BuildDdoTable(stars));
                         PutFile("main/geneva.bin", BuildGenevaTable(stars));
                         PutFile("main/ubvri.bin", BuildUbvriTable(stars));
                         PutFile("main/uvby.bin", BuildUvbyTable(stars));
                         SupplementalStarRecord star;
                         // The whole struct is stored as raw bytes, so it is cleared first to keep
                         // bytes that packing leaves alone the same on every run.
                         std::memset(&star, 0, sizeof star);
                         PackSupplementalStar(&star, "Barnard's Star", 4.7, 0.08, 9.5);
                         PutFile("single.bin", std::string_view(reinterpret_cast<const char*>(&star), sizeof star));
                     })});
    // The control part: name buffer sizes 1, 9 and 40, then the region text.
    seeds.back().bytes.replace(0, 0, "\x01\x09\x28\x05Ohio County");
    return seeds;
}
