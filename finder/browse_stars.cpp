#include "finder/browse_stars.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "astro/stringutil.h"
#include "catalogs/access.h"
#include "catalogs/designations.h"
#include "catalogs/double_stars.h"
#include "catalogs/gsc.h"
#include "catalogs/star_cross.h"
#include "catalogs/variables.h"
#include "finder/common.h"
#include "finder/stars.h"

namespace {

constexpr int32_t kCommonNameLimit = 332;
constexpr int32_t kConstellationListLimit = 14000;
constexpr int32_t kConstellationParts = 89;
constexpr int32_t kSerpensSecondPart = 77;  // from here the part numbers are lowered by one
constexpr int32_t kBayerSteps = kBayerLetters * kBayerSuperscripts;

constexpr int32_t kPageSize = 1000;
constexpr int32_t kCatalogLimit = 1000;
constexpr int32_t kTychoLimit = 1600;
constexpr int32_t kGscLimit = 14000;
constexpr int32_t kRegionPages = 9536;  // regions 1..9537 on pages 0..9536
constexpr int32_t kTychoSize = 1058332;
constexpr int32_t kGscSize = 18839509;

// PPM: pages above 378 hold the southern numbers, the numbers between the
// two parts end a page.
constexpr int32_t kPpmSouthPage = 378;
constexpr int32_t kPpmHoleFirst = 378911, kPpmHoleLast = 699999;
constexpr int32_t kPpmSouthBase = 700000;

constexpr char kBdSuffixes[] = "ABCDNPS";
constexpr int32_t kBdSuffixCount = 7;

// The numbered catalogs: the list's size, its highest page and its last number.
struct NumberedCatalog {
    uint32_t kind;
    const char* prefix;  // of the text "<prefix> <number>"; null: the CCDM designation
    int32_t size;
    int32_t pages;
    int32_t last;
};
constexpr NumberedCatalog kNumberedCatalogs[] = {
    {kStarHr, "HR", 9110, 9, 9110},         {kStarHd, "HD", 359021, 359, 359021},
    {kStarSao, "SAO", 258997, 258, 258997}, {kStarPpm, "PPM", 789676, 467, 789676},
    {kStarHip, "HIP", 120416, 120, 120416}, {kStarGc, "GC", 33342, 33, 33341},
    {kStarStruve, "Struve", 5012, 5, 5012}, {kStarAds, "ADS", 17180, 17, 17180},
    {kStarCcdm, nullptr, 37368, 37, 37368}, {kStarNsv, "NSV", 14812, 14, 14812},
};

const NumberedCatalog* FindNumberedCatalog(uint32_t kind) {
    for (const NumberedCatalog& row : kNumberedCatalogs)
        if (row.kind == kind) return &row;
    return nullptr;
}

// The Durchmusterung catalogs: one zone per page, the page being the zone
// code less the catalog's first code.
struct DmCatalogRow {
    uint32_t kind;
    int catalog;  // DmCatalog
    int firstCode;
    int32_t pages;
    int32_t size;
    int32_t zoneNumbers;  // slots per zone in the table
};
constexpr DmCatalogRow kDmCatalogs[] = {
    {kStarBd, kDmBd, 0, 113, 256607, kBdZoneNumbers},
    {kStarCd, kDmCd, kCdFirstZoneCode, 67, 141401, kCdZoneNumbers},
    {kStarCp, kDmCp, kCpFirstZoneCode, 71, 154682, kCpZoneNumbers},
};

const DmCatalogRow* FindDmCatalog(uint32_t kind) {
    for (const DmCatalogRow& row : kDmCatalogs)
        if (row.kind == kind) return &row;
    return nullptr;
}

// The constellation 1..88 of a part number 1..89, or 0 outside.
int32_t ConstellationOfPart(uint32_t part) {
    if (part < 1 || part > static_cast<uint32_t>(kConstellationParts)) return 0;
    const int32_t n = static_cast<int32_t>(part);
    return n >= kSerpensSecondPart ? n - 1 : n;
}

// ---- Kind 1: common names ----

int32_t StartCommonNames(BrowseListContext* c) {
    c->files.table.reset(OpenStarNameIndex());
    if (!c->files.table) return -1;
    SetBrowseCounts(c, kCommonNameLimit, 0, kCommonNameLimit);
    return 1;
}

int32_t NextCommonName(BrowseListContext* c, uint32_t* id, char* text) {
    char name[kStarNameSize];
    uint32_t star = 0;
    while (c->listed < c->limit) {
        const int32_t read = ReadStarNameEntry(c->files.table.get(), kNextEntry, name, &star);
        if (read <= 0) return 0;
        if (!MatchPrefixNoCase(c->typed, name)) continue;
        PutBrowseText(text, name);
        return PutBrowseEntry(c, id, static_cast<uint32_t>(read - 1));
    }
    return 0;
}

// ---- Kind 2: Bayer letters of a constellation ----

int32_t StartBayer(BrowseListContext* c) {
    c->files.table.reset(OpenBayerTable());
    if (!c->files.table) return -1;
    SetBrowseCounts(c, 0, 0, kConstellationListLimit);
    c->step = 0;
    return 1;
}

int32_t NextBayer(BrowseListContext* c, uint32_t* id, char* text) {
    if (c->listed >= c->limit) return 0;
    const int constellation = c->constellation - 1;
    while (c->step < kBayerSteps) {
        const int32_t step = c->step++;
        c->letter = step / kBayerSuperscripts + 1;
        c->superscript = step % kBayerSuperscripts + 1;
        uint32_t stars[2];
        if (LookupBayerDesignation(c->files.table.get(), c->letter - 1, c->superscript - 1, constellation, stars) < 1)
            continue;
        ++c->size;
        char designation[kDesignationTextSize];
        FormatBayerDesignation(designation, PackBayerFlamsteed(0, constellation, c->letter, c->superscript - 1));
        if (!MatchPrefixNoCase(c->typed, designation)) continue;
        PutBrowseText(text, designation);
        return PutBrowseEntry(c, id, static_cast<uint32_t>(step));
    }
    return 0;
}

// ---- Kind 3: Flamsteed numbers of a constellation ----

int32_t StartFlamsteed(BrowseListContext* c) {
    c->files.table.reset(OpenFlamsteedTable());
    c->wanted = 1;
    if (!TypedIsAll(c) && !ReadTypedNumber(c, &c->wanted)) return -1;
    SetBrowseCounts(c, 0, -1, kConstellationListLimit);
    c->position = 1;
    return 1;
}

int32_t NextFlamsteed(BrowseListContext* c, uint32_t* id, char* text) {
    // Without the table every look-up fails: the list is empty.
    if (!c->files.table || c->listed >= c->limit) return 0;
    const int constellation = c->constellation - 1;
    while (c->position <= kFlamsteedNumbers) {
        const int32_t n = c->position++;
        uint32_t stars[2];
        if (LookupFlamsteedNumber(c->files.table.get(), n, constellation, stars) < 1) continue;
        ++c->size;
        char designation[kDesignationTextSize];
        FormatFlamsteedDesignation(designation, PackBayerFlamsteed(n, constellation, 0, 0));
        PutBrowseText(text, designation);
        if (n == c->wanted) c->select = c->listed;
        return PutBrowseEntry(c, id, static_cast<uint32_t>(n));
    }
    return 0;
}

// ---- Kind 4: variable stars of a constellation ----

int32_t StartVariables(BrowseListContext* c) {
    c->files.variables.reset(OpenVariableList());
    if (!c->files.variables || SelectVariableConstellation(c->files.variables.get(), c->constellation) <= 0) return -1;
    SetBrowseCounts(c, 0, 0, kConstellationListLimit);
    // The constellation's first stored entry is not listed.
    c->position = 1;
    return 1;
}

int32_t NextVariable(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit) {
        uint32_t record = 0;
        char name[kVariableNameSize];
        if (ReadVariableListEntry(c->files.variables.get(), c->position, &record, name) <= 0) return 0;
        ++c->position;
        ++c->size;
        if (!MatchPrefixNoCase(c->typed, name)) continue;
        PutBrowseText(text, name);
        return PutBrowseEntry(c, id, record);
    }
    return 0;
}

// ---- Kinds 5 to 19: the typed designation ----

// BD, CD, CP: the catalog letters and one blank are skipped, then the sign
// (the text's, else '+'), the zone, the number and a suffix letter are read
// as "%c%d %ld%c". Without a number the list selects number 1; without a
// suffix letter suffix index 0 ('A', which also finds the star without a
// suffix); a letter not in "ABCDNPS" matches no suffix. 1, or 0 when the
// zone does not read or lies outside 0..89.
int ReadTypedDm(BrowseListContext* c) {
    const char* p = c->typed;
    if (*p == 'B' || *p == 'b' || *p == 'C' || *p == 'c') {
        ++p;
        if (std::isalpha(static_cast<unsigned char>(*p))) ++p;
    }
    if (*p == ' ') ++p;
    char sign = '+';
    if (*p == '+' || *p == '-') sign = *p++;
    int32_t zone = 0;
    if (!ReadInt32(&p, &zone) || zone < 0 || zone >= kDmZones) return 0;
    int32_t number = 1;
    int32_t suffix = 0;
    if (ReadInt32(&p, &number)) {
        if (*p != '\0') {
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
            const char* at = std::strchr(kBdSuffixes, letter);
            suffix = at ? static_cast<int32_t>(at - kBdSuffixes) : -1;
        }
    } else {
        number = 1;
    }
    c->sign = sign;
    c->zone = zone;
    c->wanted = number;
    c->wantedSuffix = suffix;
    return 1;
}

// Tycho-2: the region triple, whose star must be in the Tycho-2 table.
int ReadTypedTycho(BrowseListContext* c) {
    RegionDesignation parts;
    if (!ParseRegionDesignation(c->typed, &parts) || parts.region < 1 || parts.number < 1 || parts.third < 1) return 0;
    UniqueFile tycho(OpenTychoTable());
    const uint32_t star = LookupTychoNumber(tycho.get(), static_cast<uint32_t>(parts.region),
                                            static_cast<uint32_t>(parts.number), static_cast<uint32_t>(parts.third));
    if (star == 0) return 0;
    c->region = parts.region;
    c->wantedSecond = parts.number;
    c->wantedThird = parts.third;
    c->wanted = static_cast<int32_t>(star & 0x7FFFFFFFu);
    return 1;
}

// GSC: region and number, which must name a star of the region.
int ReadTypedGsc(BrowseListContext* c) {
    RegionDesignation parts;
    if (!ParseRegionDesignation(c->typed, &parts) || parts.region < 1 || parts.number < 1) return 0;
    const int found = ReadGscStar(c->files.gsc.get(), static_cast<uint32_t>(parts.region), parts.number, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
    if (found != 1 && found != 2) return 0;
    c->region = parts.region;
    c->wanted = parts.number;
    return 1;
}

// CCDM: the designation, whose system number becomes the wanted number.
int ReadTypedCcdm(BrowseListContext* c) {
    CcdmDesignation designation;
    if (!ParseCcdmDesignation(c->typed, &designation)) return 0;
    int32_t system = 0;
    if (FindCcdmByDesignation(designation, &system, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 0, kFieldIdentifiers) <= 0)
        return 0;
    c->wanted = system;
    return 1;
}

// ---- Kinds 5 to 19: the numbered catalogs ----

// The first number of a page.
int64_t NumberedPageStart(uint32_t kind, int64_t page) {
    if (kind == kStarPpm && page > kPpmSouthPage) return (page - kPpmSouthPage) * kPageSize + kPpmSouthBase + 1;
    return page * kPageSize + 1;
}

int32_t StartNumbered(BrowseListContext* c, const NumberedCatalog& row, bool typed, int32_t* page) {
    switch (row.kind) {
        case kStarHr: c->files.table.reset(OpenHrTable()); break;
        case kStarHd: c->files.table.reset(OpenHdTable()); break;
        case kStarSao: c->files.table.reset(OpenSaoTable()); break;
        case kStarPpm: c->files.table.reset(OpenPpmTable()); break;
        case kStarHip: c->files.table.reset(OpenHcTable()); break;
        case kStarGc: c->files.table.reset(OpenGcTable()); break;
        case kStarStruve: c->files.table.reset(OpenStruveTable()); break;
        case kStarAds: c->files.table.reset(OpenAdsTable()); break;
        case kStarNsv: c->files.table.reset(OpenNsvTable()); break;
        default: break;
    }
    if (row.kind == kStarStruve || row.kind == kStarAds || row.kind == kStarCcdm) {
        c->files.ccdm.reset(OpenCcdmTables());
        // Struve and ADS numbers lead to CCDM systems: without them there is no list.
        if (!c->files.ccdm && row.kind != kStarCcdm) return -1;
        c->files.components.resize(kMaxCcdmComponents);
    }
    c->size = row.size;
    c->pages = row.pages;
    int64_t shown;
    if (!typed) {
        shown = RequestedBrowsePage(page);
        c->select = -1;
    } else {
        const int64_t wanted = c->wanted;
        c->select = 0;
        if (row.kind == kStarCcdm) {
            shown = (wanted - 1) / kPageSize;
            c->select = -1;
        } else if (row.kind == kStarPpm && wanted >= kPpmSouthBase) {
            shown = (wanted - kPpmSouthBase) / kPageSize + kPpmSouthPage;
        } else if (row.kind == kStarPpm && wanted >= kPpmHoleFirst) {
            shown = 0;
            c->select = -1;
        } else {
            shown = wanted / kPageSize;
        }
        shown = std::max<int64_t>(shown, 0);
        WriteBrowsePage(page, shown);
    }
    // A page past the catalog's last number gives an empty list.
    const int64_t start = NumberedPageStart(row.kind, shown);
    c->position = static_cast<int32_t>(std::min<int64_t>(start, static_cast<int64_t>(row.last) + 1));
    c->previous = 0;
    return 1;
}

// The components of CCDM system n (with its designation when asked): the
// count ReadCcdmSystem gives.
int CcdmComponents(BrowseListContext* c, int64_t n, CcdmDesignation* designation) {
    if (n < 1 || n > kCcdmSystems || c->files.components.empty()) return 0;
    const FieldMask mask = designation ? (kFieldComponents | kFieldIdentifiers) : kFieldComponents;
    return ReadCcdmSystem(c->files.ccdm.get(), static_cast<int32_t>(n), nullptr, nullptr, nullptr, nullptr, nullptr,
                          designation, nullptr, nullptr, nullptr, c->files.components.data(), kMaxCcdmComponents, mask);
}

// Whether catalog number n names a star. HR, HD, GC and NSV are read in
// sequence: a number that follows the one looked up before takes the next
// entry, without a seek.
bool NumberHasStar(BrowseListContext* c, uint32_t kind, int32_t n) {
    FILE* table = c->files.table.get();
    const int32_t key = (c->previous != 0 && n == c->previous + 1) ? kNextEntry : n;
    c->previous = n;
    switch (kind) {
        case kStarHr: return LookupHrNumber(table, key) > 0;
        case kStarHd: {
            uint32_t stars[2];
            return LookupHdNumber(table, key, stars) >= 1;
        }
        case kStarSao: return LookupSaoNumber(table, n) != 0;
        case kStarPpm: return LookupPpmNumber(table, n) != 0;
        case kStarHip: return LookupHipNumber(table, n) != 0;
        case kStarGc: return LookupGcNumber(table, key) != 0;
        case kStarStruve: {
            const int32_t value = LookupStruveNumber(table, n);
            return value >= 0 && CcdmComponents(c, static_cast<int64_t>(value) + 1, nullptr) >= 1;
        }
        case kStarAds: {
            uint32_t systems[2] = {0, 0};
            if (LookupAdsNumber(table, n, systems) < 1) return false;
            const uint32_t first = systems[0] != 0 ? systems[0] : systems[1];
            return CcdmComponents(c, first, nullptr) >= 1;
        }
        case kStarCcdm: return CcdmComponents(c, n, &c->ccdmDesignation) >= 1;
        case kStarNsv: {
            NsvEntry entry{};
            if (!ReadNsvRecord(table, key, 0, &entry, kFieldIdentifiers)) return false;
            return entry.star1 != 0 || entry.star2 != 0;
        }
        default: return false;
    }
}

int32_t NextNumbered(BrowseListContext* c, const NumberedCatalog& row, uint32_t* id, char* text) {
    // Without its table every look-up of the list fails: the list is empty.
    const bool open = row.kind == kStarCcdm ? c->files.ccdm != nullptr : c->files.table != nullptr;
    if (!open || c->listed >= c->limit) return 0;
    while (c->position <= row.last) {
        const int32_t n = c->position++;
        // The numbers between the northern and the southern part end a PPM page.
        if (row.kind == kStarPpm && n >= kPpmHoleFirst && n <= kPpmHoleLast) return 0;
        if (n == c->wanted && row.kind != kStarCcdm) c->select = c->listed;
        if (!NumberHasStar(c, row.kind, n)) continue;
        if (row.prefix)
            std::snprintf(text, kBrowseTextSize, "%s %d", row.prefix, n);
        else
            FormatCcdmDesignation(text, c->ccdmDesignation);
        return PutBrowseEntry(c, id, static_cast<uint32_t>(n));
    }
    return 0;
}

// ---- Kinds 10 to 12: the Durchmusterung zones ----

int32_t StartDm(BrowseListContext* c, const DmCatalogRow& row, bool typed, int32_t* page) {
    c->size = row.size;
    c->pages = row.pages;
    int64_t shown;
    if (typed) {
        shown = DmZoneCode(c->sign, c->zone) - row.firstCode;
        // A zone that the catalog does not hold has no page.
        if (shown < 0 || shown > row.pages) return 0;
        WriteBrowsePage(page, shown);
    } else {
        shown = RequestedBrowsePage(page);
        if (shown > row.pages) return 0;
    }
    char sign = '+';
    int zone = 0;
    DmZoneFromCode(static_cast<int>(shown) + row.firstCode, &sign, &zone);
    c->sign = sign;
    c->zone = zone;
    uint16_t bounds[3] = {0, 0, 0};
    if (!ReadDmZoneBounds(sign, zone, &bounds[0], &bounds[1], &bounds[2])) return -1;
    // Numbers beyond the zone's slots have no entry.
    c->zoneLast = std::min<int32_t>(bounds[row.catalog - 1], row.zoneNumbers);
    switch (row.kind) {
        case kStarBd: c->files.table.reset(OpenBdTable()); break;
        case kStarCd: c->files.table.reset(OpenCdTable()); break;
        default: c->files.table.reset(OpenCpTable()); break;
    }
    c->position = 1;
    c->suffixIndex = 0;
    return 1;
}

int32_t NextDm(BrowseListContext* c, const DmCatalogRow& row, uint32_t* id, char* text) {
    FILE* table = c->files.table.get();
    if (!table) return 0;
    uint32_t stars[4];
    while (c->position <= c->zoneLast) {
        const int32_t n = c->position;
        DmDesignation designation{c->sign, static_cast<uint32_t>(n), ' '};
        int32_t suffix = 0;
        bool found = false;
        if (row.kind == kStarBd) {
            // Each number with the suffixes A, B, C, D, N, P, S; a slot with no
            // further entries moves on to the next number.
            while (!found && c->suffixIndex < kBdSuffixCount) {
                suffix = c->suffixIndex++;
                designation.suffix = kBdSuffixes[suffix];
                const int result = LookupBdNumber(table, c->zone, designation, stars);
                if (result < 0) c->suffixIndex = kBdSuffixCount;
                found = result > 0;
            }
            if (c->suffixIndex >= kBdSuffixCount) {
                ++c->position;
                c->suffixIndex = 0;
            }
        } else {
            ++c->position;
            const int result = row.kind == kStarCd ? LookupCdNumber(table, c->zone, designation, stars)
                                                   : LookupCpNumber(table, c->zone, designation, stars);
            found = result > 0;
        }
        if (!found) continue;
        FormatDmDesignation(text, row.catalog, c->zone, designation);
        if (n == c->wanted && (row.kind != kStarBd || suffix == c->wantedSuffix)) c->select = c->listed;
        // The zone is listed whole.
        ++c->limit;
        return PutBrowseEntry(c, id, 0);
    }
    return 0;
}

// ---- Kinds 18 and 19: the regions ----

int32_t StartTycho(BrowseListContext* c, bool typed, int32_t* page) {
    c->size = kTychoSize;
    c->pages = kRegionPages;
    c->limit = kTychoLimit;
    if (typed) {
        WriteBrowsePage(page, c->region - 1);
    } else {
        const int64_t region = RequestedBrowsePage(page) + 1;
        if (region > kTychoRegions) return 0;
        c->region = static_cast<int32_t>(region);
    }
    c->files.tycho.reset(OpenTychoRegionIterator(static_cast<uint32_t>(c->region)));
    return 1;
}

int32_t NextTycho(BrowseListContext* c, uint32_t* id, char* text) {
    TychoRegionIterator* it = c->files.tycho.get();
    if (!it || c->listed >= c->limit) return 0;
    uint32_t second = 0, third = 0;
    if (!NextTychoEntry(it, &second, &third)) return 0;
    FormatTychoDesignation(text, static_cast<uint32_t>(c->region), second, third);
    if (static_cast<int32_t>(second) == c->wantedSecond && static_cast<int32_t>(third) == c->wantedThird)
        c->select = c->listed;
    return PutBrowseEntry(c, id, it->position);
}

int32_t StartGsc(BrowseListContext* c, bool typed, int32_t* page) {
    c->size = kGscSize;
    c->pages = kRegionPages;
    c->limit = kGscLimit;
    if (typed) {
        WriteBrowsePage(page, c->region - 1);
    } else {
        const int64_t region = RequestedBrowsePage(page) + 1;
        if (region > static_cast<int64_t>(kGscRegions)) return 0;
        c->region = static_cast<int32_t>(region);
    }
    c->position = 1;
    return 1;
}

int32_t NextGsc(BrowseListContext* c, uint32_t* id, char* text) {
    if (c->listed >= c->limit) return 0;
    const uint32_t region = static_cast<uint32_t>(c->region);
    while (c->position < INT32_MAX) {
        const int32_t n = c->position++;
        const int result = ReadGscStar(c->files.gsc.get(), region, n, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (result == 0) return 0;
        if (result < 0) continue;  // an empty entry
        FormatGscDesignation(text, region, static_cast<uint32_t>(n));
        if (n == c->wanted) c->select = c->listed;
        return PutBrowseEntry(c, id, static_cast<uint32_t>(n));
    }
    return 0;
}

// ---- Kinds 5 to 19: the first call ----

int32_t StartCatalog(BrowseListContext* c, uint32_t kind, int32_t* page) {
    c->position = -2;
    c->sign = '+';
    c->zone = 0;
    c->suffixIndex = -1;
    c->region = c->regionSecond = c->regionThird = 1;
    SetBrowseCounts(c, 0, 0, kCatalogLimit);
    c->wanted = 0;
    if (kind == kStarGsc) c->files.gsc.reset(OpenGscAccess());

    const bool typed = !TypedIsAll(c);
    if (typed) {
        int read = 0;
        switch (kind) {
            case kStarBd:
            case kStarCd:
            case kStarCp: read = ReadTypedDm(c); break;
            case kStarCcdm: read = ReadTypedCcdm(c); break;
            case kStarTycho: read = ReadTypedTycho(c); break;
            case kStarGsc: read = ReadTypedGsc(c); break;
            default: read = ReadTypedNumber(c, &c->wanted); break;
        }
        // A designation that does not read, or is not in its catalog, ends the list.
        if (!read) return 0;
    }
    if (const NumberedCatalog* row = FindNumberedCatalog(kind)) return StartNumbered(c, *row, typed, page);
    if (const DmCatalogRow* row = FindDmCatalog(kind)) return StartDm(c, *row, typed, page);
    return kind == kStarTycho ? StartTycho(c, typed, page) : StartGsc(c, typed, page);
}

int32_t NextCatalogEntry(BrowseListContext* c, uint32_t* id, char* text) {
    if (const NumberedCatalog* row = FindNumberedCatalog(c->kind)) return NextNumbered(c, *row, id, text);
    if (const DmCatalogRow* row = FindDmCatalog(c->kind)) return NextDm(c, *row, id, text);
    return c->kind == kStarTycho ? NextTycho(c, id, text) : NextGsc(c, id, text);
}

// The first call: opens the list of the kind. 1 when it goes on to its
// first entry.
int32_t StartStarList(BrowseListContext* c, uint32_t kind, uint32_t number, int32_t* page) {
    c->type = kObjectStar;
    c->kind = kind;
    int32_t result;
    switch (kind) {
        case kStarCommonName: result = StartCommonNames(c); break;
        case kStarBayer:
        case kStarFlamsteed:
        case kStarVariable:
            c->constellation = ConstellationOfPart(number);
            // A part that no constellation has: the variable list cannot be
            // opened, the other two are empty.
            if (c->constellation == 0) return kind == kStarVariable ? -1 : 0;
            result = kind == kStarBayer       ? StartBayer(c)
                     : kind == kStarFlamsteed ? StartFlamsteed(c)
                                              : StartVariables(c);
            break;
        default:
            if (kind < kStarHr || kind > kStarGsc) return 0;
            result = StartCatalog(c, kind, page);
            break;
    }
    if (result == 1) c->started = 1;
    return result;
}

int32_t NextStarEntry(BrowseListContext* c, uint32_t* id, char* text) {
    switch (c->kind) {
        case kStarCommonName: return NextCommonName(c, id, text);
        case kStarBayer: return NextBayer(c, id, text);
        case kStarFlamsteed: return NextFlamsteed(c, id, text);
        case kStarVariable: return NextVariable(c, id, text);
        default: return NextCatalogEntry(c, id, text);
    }
}

}  // namespace

int32_t NextStarBrowseEntry(BrowseListContext* context, uint32_t kind, uint32_t number, const char* typed,
                            int32_t* page, int32_t* size, int32_t* select, uint32_t* id, char* text) {
    int32_t result = BeginBrowseCall(context, typed, size, select, id, text);
    if (result != 1) return result;
    if (!context->started) result = StartStarList(context, kind, number, page);
    if (result == 1) result = NextStarEntry(context, id, text);
    return EndBrowseCall(context, result, size, select);
}
