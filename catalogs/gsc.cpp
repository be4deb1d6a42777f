/*
 * Finds and decodes star entries in a tree of band tables and region files, either singly through
 * a GscAccess or in sequence through a GscRegionList. Both routes turn a region into a band and a
 * zero-based index, load that band's table, open the region file and decode its entries against
 * the region's limits. The loaded table is therefore working state and not just a lookup: decoding
 * may reorder limits inside it. CollectGscRegions loads a table of its own, so positions can be
 * added while a walk over the list is under way.
 */
#include "catalogs/gsc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "catalogs/access.h"
#include "platform/kernel/fileio.h"

namespace {

#pragma pack(push, 1)
// One region's limits in a band table.
struct GscBandRecord {
    float raUpper;  // hours
    float raLower;  // hours
    float dec1;     // degrees; the two limits in either order
    float dec2;
};
// One star entry of a region file.
struct GscStarRecord {
    uint32_t w1;
    uint16_t w2;
};
#pragma pack(pop)
static_assert(sizeof(GscBandRecord) == kGscBandEntrySize);
static_assert(offsetof(GscBandRecord, raLower) == 4);
static_assert(offsetof(GscBandRecord, dec1) == 8);
static_assert(offsetof(GscBandRecord, dec2) == 12);
static_assert(sizeof(GscStarRecord) == kGscStarEntrySize);

// Region numbers run from first to last inclusive; the name takes five characters and the NUL.
struct Band {
    char name[6];
    uint32_t first;
    uint32_t last;
};
// The ranges ascend without gaps, each first being the previous last + 1, and GscBandOfRegion
// depends on that. The order, twelve northern bands and then twelve southern, is the one
// BandOfDeclination computes.
constexpr Band kBands[kGscBands] = {
    {"N0000", 1, 593},     {"N0730", 594, 1177},  {"N1500", 1178, 1728}, {"N2230", 1729, 2258}, {"N3000", 2259, 2780},
    {"N3730", 2781, 3245}, {"N4500", 3246, 3651}, {"N5230", 3652, 4013}, {"N6000", 4014, 4293}, {"N6730", 4294, 4491},
    {"N7500", 4492, 4614}, {"N8230", 4615, 4662}, {"S0000", 4663, 5259}, {"S0730", 5260, 5837}, {"S1500", 5838, 6411},
    {"S2230", 6412, 6988}, {"S3000", 6989, 7522}, {"S3730", 7523, 8021}, {"S4500", 8022, 8463}, {"S5230", 8464, 8839},
    {"S6000", 8840, 9133}, {"S6730", 9134, 9345}, {"S7500", 9346, 9489}, {"S8230", 9490, 9537},
};

// Half-widths in radians that a full swing of a position code covers, picked by the size of the
// region.
constexpr double kRaScale[2] = {0.08744099552491591, 0.26197392072434883};
constexpr double kDecScale[3] = {0.01658062789394613, 0.022689280275926284, 0.032812189937493394};
constexpr double kMagnitudeStep = 0.08941176470588236;  // 22.8 / 255

int RegionsInBand(int band) { return static_cast<int>(kBands[band].last - kBands[band].first + 1); }

// "<folder 2>gsc/<band>.bin" or "<folder 2>gsc/<band>/<k>.bin"; empty while
// the folders are not set.
std::string BandTablePath(int band) {
    const char* prefix = GetCatalogFolder(kFolderGscAndPlaces);
    if (!prefix) return {};
    char path[160];
    std::snprintf(path, sizeof path, "%sgsc/%s.bin", prefix, kBands[band].name);
    return path;
}

// k counts from 0 within the band, so region 594, the first of N0730, is "gsc/N0730/0000.bin".
std::string RegionFilePath(int band, int k) {
    const char* prefix = GetCatalogFolder(kFolderGscAndPlaces);
    if (!prefix) return {};
    char path[160];
    std::snprintf(path, sizeof path, "%sgsc/%s/%04d.bin", prefix, kBands[band].name, k);
    return path;
}

// Reads a band table into buffer (at most kGscBandBufferSize bytes); the
// number of whole entries read, or -1 when the table cannot be opened.
int LoadBandTable(int band, unsigned char* buffer) {
    std::string path = BandTablePath(band);
    if (path.empty()) return -1;
    UniqueFile file(PlatformFopen(path.c_str(), "rb"));
    if (!file) return -1;
    std::size_t got = std::fread(buffer, 1, kGscBandBufferSize, file.get());
    // The division drops a partial entry at the end: 9480 bytes give 592 entries, not 593.
    return static_cast<int>(got / kGscBandEntrySize);
}

// The caller owns the file. Null covers both unset folders and a file that does not open.
FILE* OpenRegionFile(int band, int k) {
    std::string path = RegionFilePath(band, k);
    return path.empty() ? nullptr : PlatformFopen(path.c_str(), "rb");
}

// Copies the entry out, since the byte buffer promises no alignment for floats. k is not checked
// here; callers keep it below the number of entries read.
GscBandRecord GetBandRecord(const unsigned char* table, int k) {
    GscBandRecord r;
    std::memcpy(&r, table + static_cast<std::size_t>(k) * sizeof r, sizeof r);
    return r;
}

// Decodes the position of codes (x, y) within region k of the held band
// table. The declination limits are put in order in the table itself (first
// the upper), as every later decode of the region expects.
void DecodeGscPosition(unsigned char* table, int k, uint32_t x, uint32_t y, double* ra, double* dec) {
    GscBandRecord r = GetBandRecord(table, k);
    if (r.dec2 > r.dec1) {
        std::swap(r.dec1, r.dec2);
        std::memcpy(table + static_cast<std::size_t>(k) * sizeof r, &r, sizeof r);
    }
    double upper = r.raUpper, lower = r.raLower;
    // A region across 0h: its upper limit is below the lower one.
    if (upper < lower) upper += 24.0;
    const double dRa = upper - lower;
    const double dDec = static_cast<double>(r.dec1) - r.dec2;
    // The region's size alone selects the scale, as the entry stores no scale of its own: 1h wide
    // takes the larger RA scale, 0.5h the smaller.
    const int raClass = dRa >= 0.67 ? 1 : 0;
    const int decClass = dDec >= 2.6 ? 2 : (dDec >= 1.9 ? 1 : 0);
    const double ra0 = (dRa * 0.5 + lower) * kPi / 12.0;
    const double dec0 = (dDec * 0.5 + r.dec2) * kPi / 180.0;
    // Code 262143 is the region's centre and code 0 one full scale below it. For limits 1h and 2h
    // the centre is 1.5h = 0.3927 rad, so x = 0 gives about 0.1307 rad.
    double a = (static_cast<double>(x) - 262143.0) / 262143.0 * kRaScale[raClass] + ra0;
    a = std::fmod(a, kTwoPi);
    if (a < 0.0) a += kTwoPi;
    // fmod keeps the sign, so a negative angle was raised by a turn above; a tiny negative one can
    // round to exactly a full turn there, and this brings it back to 0.
    if (a >= kTwoPi) a -= kTwoPi;
    *ra = a;
    *dec = (static_cast<double>(y) - 65535.0) / 65535.0 * kDecScale[decClass] + dec0;
}

// Kept apart from the public return codes because the two readers number them differently: an
// empty entry is -1 from ReadGscStar but 2 from NextGscRegionStar.
enum EntryKind { kEntryEmpty, kEntryDecoded, kEntryMainStar };

// Any output may be null. An empty entry writes none of them, and a main-table entry writes only
// *star, so callers must look at the kind before using the values.
EntryKind DecodeGscEntry(const GscStarRecord& e, unsigned char* table, int k, uint32_t* star, double* ra, double* dec,
                         double* magnitude, int* starClass) {
    const uint32_t w1 = e.w1;
    const uint16_t w2 = e.w2;
    if (w1 == 0 && w2 == 0) return kEntryEmpty;
    // The top bit marks a reference: 0x80000005 stands for main-table star 5 and carries no
    // position of its own.
    if (w1 & 0x80000000u) {
        if (star) *star = w1 & 0x7FFFFFFFu;
        return kEntryMainStar;
    }
    if (star) *star = 0;
    if (ra && dec) {
        // Bit 31 is 0 here, so x stays at or below 524287 and the RA offset ends just past one
        // full scale.
        const uint32_t x = w1 >> 12;
        // y is split over both words: nine high bits from w1 and eight low bits from w2. Parts
        // 0x100 and 0x80 join to 0x10080 = 65664.
        const uint32_t y = ((w1 & 0x1FFu) << 8) | (w2 >> 8);
        DecodeGscPosition(table, k, x, y, ra, dec);
    }
    if (starClass) *starClass = static_cast<int>((w1 >> 9) & 7);
    // The low byte runs from -1.6 at 0 to 21.2 at 255; 100 gives about 7.34.
    if (magnitude) *magnitude = (w2 & 0xFF) * kMagnitudeStep - 1.6;
    return kEntryDecoded;
}

// The band of a declination in degrees: whole parts of 7.5 degrees, north
// 0..11 (+90 stays in band 11), south 12..23.
int BandOfDeclination(double degrees) {
    // Needs a finite value, which CollectGscRegions has checked. 10 degrees gives q = 1.33 and
    // band 1, -10 degrees band 13, and -90 is held at band 23.
    const double q = degrees / 7.5;
    if (q >= 0.0) return static_cast<int>(std::min(std::floor(q), 11.0));
    return static_cast<int>(std::min(std::floor(std::fabs(q)), 11.0)) + 12;
}

}  // namespace

int GscBandOfRegion(uint32_t region) {
    if (region < 1 || region > kGscRegions) return -1;
    // The first band that ends at or after the region holds it: 600 is past 593 but not past 1177,
    // so band 1.
    for (int b = 0; b < kGscBands; ++b)
        if (kBands[b].last >= region) return b;
    return -1;
}

const char* GscBandName(int band) { return (band < 0 || band >= kGscBands) ? nullptr : kBands[band].name; }

uint32_t GscBandFirstRegion(int band) { return (band < 0 || band >= kGscBands) ? 0 : kBands[band].first; }

GscAccess* OpenGscAccess() {
    if (!GetCatalogFolder(kFolderGscAndPlaces)) return nullptr;
    // The buffer stays unfilled; band -1 in the new handle makes the first ReadGscStar load a
    // table before anything looks at it.
    unsigned char* buffer = new (std::nothrow) unsigned char[kGscBandBufferSize];
    if (!buffer) return nullptr;
    GscAccess* access = new (std::nothrow) GscAccess{nullptr, buffer, 0, -1, -1};
    if (!access) delete[] buffer;
    return access;
}

int CloseGscAccess(GscAccess* access) {
    if (!access) return 0;
    if (access->regionFile) std::fclose(access->regionFile);
    delete[] access->bandTable;
    delete access;
    return 1;
}

int ReadGscStar(GscAccess* access, uint32_t region, int32_t n, uint32_t* star, double* ra, double* dec,
                double* magnitude, int* starClass) {
    const int band = GscBandOfRegion(region);
    if (!access || band < 0 || n < 1) return 0;
    const int k = static_cast<int>(region - kBands[band].first);
    if (band != access->band) {
        // The old file must go even when k stays the same: regions 1 and 594 both have index 0,
        // and a kept file would supply stars of the wrong band.
        if (access->regionFile) std::fclose(access->regionFile);
        access->regionFile = nullptr;
        access->region = -1;
        // Loading overwrites the buffer, so the handle claims no band until the load has
        // succeeded. A failed load is then tried again by the next call.
        access->band = -1;
        int entries = LoadBandTable(band, access->bandTable);
        if (entries < 0) return 0;
        access->bandEntries = entries;
        access->band = band;
    }
    // A short band table does not describe this region.
    if (k >= access->bandEntries) return 0;
    if (k != access->region || !access->regionFile) {
        if (access->regionFile) std::fclose(access->regionFile);
        // Cleared first so that a failed open leaves no region marked as current; the band table
        // stays usable.
        access->region = -1;
        access->regionFile = OpenRegionFile(band, k);
        if (!access->regionFile) return 0;
        access->region = k;
    }
    GscStarRecord e;
    // Every read seeks, so stars may be asked for in any order; n = 3 starts at byte 12.
    if (!SeekCatalogOffset(access->regionFile, static_cast<uint64_t>(n - 1) * sizeof e)) return 0;
    if (std::fread(&e, 1, sizeof e, access->regionFile) != sizeof e) return 0;
    switch (DecodeGscEntry(e, access->bandTable, k, star, ra, dec, magnitude, starClass)) {
        case kEntryEmpty: return -1;
        case kEntryMainStar: return 2;
        case kEntryDecoded: return 1;
    }
    return 0;
}

GscRegionList* NewGscRegionList() {
    unsigned char* buffer = new (std::nothrow) unsigned char[kGscBandBufferSize];
    if (!buffer) return nullptr;
    GscRegionList* list = new (std::nothrow) GscRegionList{};
    if (!list) {
        delete[] buffer;
        return nullptr;
    }
    list->bandTable = buffer;
    // Zero is a valid band and a valid index, so the zeroed block needs -1 here to say that
    // nothing is loaded.
    list->band = -1;
    list->regionIndex = -1;
    return list;
}

void FreeGscRegionList(GscRegionList* list) {
    if (!list) return;
    if (list->file) std::fclose(list->file);
    delete[] list->bandTable;
    delete list;
}

// Codes stay in the list after their stars have been walked, so a finished region still counts as
// listed.
int IsRegionListed(uint16_t code, const GscRegionList* list) {
    if (!list) return 0;
    for (int i = 0; i < list->count; ++i)
        if (list->codes[i] == code) return 1;
    return 0;
}

// Adds at most one region per call. The result is 1 also when no region holds the position or its
// region is already listed, so only count tells whether one was added.
int CollectGscRegions(double ra, double dec, GscRegionList* list) {
    if (!list || list->count >= kGscRegionListSize) return 0;
    if (!std::isfinite(ra) || !std::isfinite(dec)) return 0;
    const double decDeg = dec * 180.0 / kPi;
    double raHours = ra * 12.0 / kPi;
    if (raHours >= 24.0) raHours -= 24.0;
    const int band = BandOfDeclination(decDeg);
    std::vector<unsigned char> table(kGscBandBufferSize);
    const int entries = LoadBandTable(band, table.data());
    if (entries < 0) return 0;
    // Entries beyond the band's own regions are ignored, because their indexes would turn into
    // region numbers of the next band.
    const int regions = std::min(entries, RegionsInBand(band));
    const double absDec = std::fabs(decDeg);
    for (int k = 0; k < regions; ++k) {
        const GscBandRecord r = GetBandRecord(table.data(), k);
        double upper = r.raUpper, lower = r.raLower;
        bool raised = false;
        if (upper < lower) {
            upper += 24.0;
            raised = true;
        }
        // Compares distances from the equator, the band having settled the hemisphere, and needs
        // dec2 as the nearer limit, as read from disk. A southern pair -7.5, 0 reordered by
        // DecodeGscPosition would give near 7.5 and far 0 and match nothing.
        const double near = std::fabs(r.dec2), far = std::fabs(r.dec1);
        // A polar region holds the pole itself.
        const bool inDec = near <= absDec && (absDec < far || (absDec >= 90.0 && far >= 90.0));
        // A region raised across 0h also holds the hours just after 0h.
        const bool inRa = (lower <= raHours && raHours < upper) ||
                          (raised && lower <= raHours + 24.0 && raHours + 24.0 < upper);
        if (!inDec || !inRa) continue;
        // Index 4 of band 13 becomes 5 + 13 * 2048 = 26629. The added 1 keeps the low bits from
        // being 0, which the walk rejects.
        const uint16_t code = static_cast<uint16_t>((k + 1) | (band << 11));
        if (IsRegionListed(code, list)) continue;
        list->codes[list->count++] = code;
        break;
    }
    return 1;
}

int NextGscRegionStar(GscRegionList* list, uint32_t* star, double* ra, double* dec, double* magnitude, int* starClass,
                      uint32_t* region, int32_t* number) {
    if (!list || !list->bandTable) return -1;
    for (;;) {
        if (!list->file) {
            if (list->nextCode >= list->count) return 0;
            // The code is used up before anything is opened, so after a -1 the next call goes on
            // with the following region.
            const uint16_t code = list->codes[list->nextCode++];
            const int band = code >> 11;
            const int k = (code & 0x7FF) - 1;
            list->band = -1;
            if (band >= kGscBands || k < 0) return -1;
            const int entries = LoadBandTable(band, list->bandTable);
            // Catches both a table that did not open (-1) and one too short for this region.
            if (entries <= k) return -1;
            list->file = OpenRegionFile(band, k);
            if (!list->file) return -1;
            list->bandEntries = entries;
            list->band = band;
            list->regionIndex = k;
            list->starCounter = 0;
        }
        GscStarRecord e;
        if (std::fread(&e, 1, sizeof e, list->file) != sizeof e) {
            // The region is done: release it and go on with the next code.
            std::fclose(list->file);
            list->file = nullptr;
            list->band = -1;
            continue;
        }
        // Empty entries are counted too, which keeps the number equal to the n that ReadGscStar
        // takes for the same entry.
        ++list->starCounter;
        if (region) *region = kBands[list->band].first + static_cast<uint32_t>(list->regionIndex);
        if (number) *number = list->starCounter;
        switch (DecodeGscEntry(e, list->bandTable, list->regionIndex, star, ra, dec, magnitude, starClass)) {
            case kEntryEmpty: return 2;
            case kEntryMainStar: return 3;
            case kEntryDecoded: return 1;
        }
        return -1;
    }
}
