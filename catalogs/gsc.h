// The Guide Star Catalog tree under "gsc/" of catalog folder 2: 24
// declination bands, each with a table of its regions' limits, and one file
// of 6-byte star entries per region (9537 regions). Single stars are read
// through a handle that keeps the band table and the region file between
// calls; a region list collects the regions around positions and walks their
// stars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int kGscBands = 24;
constexpr uint32_t kGscRegions = 9537;
constexpr std::size_t kGscBandBufferSize = 24000;  // one band table
constexpr uint32_t kGscBandEntrySize = 16;
constexpr int kGscBandEntries = 1500;  // what the buffer holds
constexpr uint32_t kGscStarEntrySize = 6;
constexpr int kGscRegionListSize = 1000;

// The band of region 1..9537 (0..23), -1 outside; its name ("N0000" ...) and
// first region.
int GscBandOfRegion(uint32_t region);
const char* GscBandName(int band);
uint32_t GscBandFirstRegion(int band);

// Access to single stars: the open region file, the band table of the current
// band (-1 none) and the current region index within the band (-1 none).
struct GscAccess {
    FILE* regionFile;
    unsigned char* bandTable;  // kGscBandBufferSize bytes
    int bandEntries;           // entries actually read
    int band;
    int region;
};

// A new handle; null before the folders are set or when memory is short.
GscAccess* OpenGscAccess();
// Closes the region file and frees the handle; 1 (0 for null).
int CloseGscAccess(GscAccess* access);

// Star n (from 1) of region 1..9537. 1 with a decoded star (*star = 0), 2
// when the entry is main-table star *star, -1 for an empty entry, 0 on
// failure, past the region's last entry, or for a region out of range or
// beyond its band table. RA and Dec (radians) are decoded only when both
// outputs are given; magnitude and class when theirs is. The band table is
// loaded when the band changes, the region file opened when the region does.
int ReadGscStar(GscAccess* access, uint32_t region, int32_t n, uint32_t* star, double* ra, double* dec,
                double* magnitude, int* starClass);

// Regions around positions, as codes: region index within the band + 1 in
// bits 0-10, band in bits 11-15; with the state of the star walk.
struct GscRegionList {
    uint16_t codes[kGscRegionListSize];
    int count;
    int nextCode;  // next code to open
    FILE* file;    // open region file
    int band;
    int regionIndex;
    int32_t starCounter;
    unsigned char* bandTable;  // kGscBandBufferSize bytes
    int bandEntries;
};

// An empty list, or null. FreeGscRegionList frees its buffer, closes its file
// and frees it (null ignored).
GscRegionList* NewGscRegionList();
void FreeGscRegionList(GscRegionList* list);

// Adds the region that holds the position (radians), when not yet listed.
// 1; 0 for a null list, when the band table cannot be read or the list holds
// 1000 codes already.
int CollectGscRegions(double ra, double dec, GscRegionList* list);

// 1 when the list holds the code.
int IsRegionListed(uint16_t code, const GscRegionList* list);

// The next star of the listed regions: 1 with a decoded star (*star = 0), 3
// with a main-table star number, 2 for an empty entry, 0 when every listed
// region is done, -1 when a region file or band table is missing (that
// region is passed over). *region gets the region number and *number the
// star's number within it.
int NextGscRegionStar(GscRegionList* list, uint32_t* star, double* ra, double* dec, double* magnitude, int* starClass,
                      uint32_t* region, int32_t* number);
