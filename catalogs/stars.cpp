/*
 * Reads numbered stars from a table of two record sizes and decodes their packed bit fields into a
 * StarEntry, group by group as the mask asks. ReadStarRecord seeks or takes the current position,
 * picks the record kind, reads it whole and hands it to the matching decoder. The full-record
 * decoder fills in the catalog numbers first, because ChooseStarDesignation works from them to
 * build the display text. The name lookups open their own tables and close them on return, so
 * callers pass in just the star file.
 */
#include "catalogs/stars.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "astro/stringutil.h"
#include "catalogs/double_stars.h"
#include "catalogs/star_cross.h"
#include "catalogs/variables.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr uint32_t kUnknownMagnitudeCode = 2047;
constexpr int16_t kUnknownColourCode = 32767;

// The 16 class letters of the spectral code; 0 writes none.
constexpr char kSpectralClasses[16] = {0, 'O', 'B', 'A', 'F', 'G', 'K', 'M', 'R', 'N', 'S', 'C', 'P', 'I', 0, 0};
constexpr const char* kLuminosityClasses[6] = {"", "I", "II", "III", "IV", "V"};

// The mask lets callers pass a whole packed word whose upper bits hold other values. Steps are
// 0.01 from -1.6, so code 160 gives 0.0 and code 810 gives 6.5.
double StarMagnitude(uint32_t code) {
    code &= 0x7FFu;
    return code == kUnknownMagnitudeCode ? kUnknownStarValue : code * 0.01 - 1.6;
}

double Colour(int16_t code) { return code == kUnknownColourCode ? kUnknownStarValue : code / 1000.0; }

void DecodePlace(int32_t ra, int32_t dec, uint32_t motionRa, uint32_t motionDec, StarEntry* e, FieldMask mask) {
    // Worked out whatever the mask, because proper motion needs the cosine even when the position
    // is not asked for.
    const double declination = BinaryAngleToRadians(dec);
    if (mask & kFieldPosition) {
        e->ra = BinaryAngleToRadians(ra);
        e->dec = declination;
    }
    if (mask & kFieldProperMotion) {
        // The table holds mu-alpha cos delta; the entry holds the motion in
        // right ascension itself.
        e->motionRa = ProperMotionFromBits(motionRa) / std::cos(declination);
        e->motionDec = ProperMotionFromBits(motionDec);
    }
}

void DecodeTycho(uint32_t tycho, StarEntry* e) {
    e->tyc2 = tycho & 0x3FFFu;
    e->tyc1 = (tycho >> 14) & 0x3FFFu;
    e->tyc3 = tycho >> 28;
}

// The zone goes to its own field while the sign stays in the designation, so an entry in zone 0
// can still carry a minus sign.
void DecodeDm(uint32_t packed, uint32_t* zone, DmDesignation* designation) {
    char sign, suffix;
    int z, number;
    UnpackDmDesignation(packed, &sign, &z, &number, &suffix);
    *zone = static_cast<uint32_t>(z);
    *designation = DmDesignation{sign, static_cast<uint32_t>(number), suffix};
}

constexpr std::size_t kOut = kDesignationTextSize;

// A double star by its first component's discoverer designation (a Struve
// number) or ADS number, else its CCDM designation; empty when the system
// cannot be read.
void DoubleStarDesignation(uint32_t system, char* out) {
    std::unique_ptr<CcdmTables, decltype(&CloseCcdmTables)> tables(OpenCcdmTables(), &CloseCcdmTables);
    if (!tables || system > static_cast<uint32_t>(kCcdmSystems)) return;
    std::vector<CcdmComponent> components(kMaxCcdmComponents);
    CcdmDesignation designation{};
    const int count = ReadCcdmSystem(tables.get(), static_cast<int32_t>(system), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &designation, nullptr, nullptr, nullptr, components.data(),
                                     kMaxCcdmComponents, kFieldIdentifiers | kFieldComponents);
    if (count < 0) return;
    if (count > 0) {
        const CcdmComponent& first = components[0];
        // The field is copied into a buffer one byte longer because strstr and sscanf need a
        // terminator, which a field filled to its full width would lack.
        char discoverer[sizeof first.discoverer + 1];
        std::memcpy(discoverer, first.discoverer, sizeof first.discoverer);
        discoverer[sizeof first.discoverer] = '\0';
        // The number is read from the fourth character on, so "STF1234" gives "Struve 1234".
        if (std::strstr(discoverer, "STF")) {
            int number;
            if (std::sscanf(discoverer + 3, "%d", &number) == 1) std::snprintf(out, kOut, "Struve %d", number);
            return;
        }
        if (first.ads != 0) {
            std::snprintf(out, kOut, "ADS %d", static_cast<int>(first.ads));
            return;
        }
    }
    FormatCcdmDesignation(out, designation);
}

}  // namespace

void LoadStarCommonName(int32_t n, char* out, std::size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    // Record numbers of 0 or less name no record (-1 would read "the next
    // record").
    if (n < 1) return;
    UniqueFile csn(OpenStarNameTable());
    char record[kStarNameRecordBuffer];
    if (csn && ReadStarNameRecord(csn.get(), n, record)) CopyBounded(out, record, static_cast<unsigned>(size));
}

void LoadVariableStarName(uint32_t n, char* out, std::size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    // Checked while still unsigned, so that a value above the int32_t range is refused before the
    // cast below could turn it negative.
    if (n < 1 || n > static_cast<uint32_t>(kVrefRecords)) return;
    std::unique_ptr<VariableTables, decltype(&CloseVariableTables)> tables(OpenVariableTables(), &CloseVariableTables);
    VariableStarEntry entry{};
    if (tables && ReadVariableStarRecord(tables.get(), static_cast<int32_t>(n), &entry, kFieldIdentifiers))
        CopyBounded(out, entry.name, static_cast<unsigned>(size));
}

FILE* OpenStarTable() { return OpenCatalogTable(kTableStars); }

// Numbers start at 1, and each record size needs its own sum. Star 1121815 is at 86379678, star
// 1121816 at 86379755 where the short records start, and the last, 2591873, at 118721009, 22 bytes
// before the table's end.
int SeekStar(FILE* file, int32_t n) {
    if (!file || n < 1 || n > kStarCount) return 1;
    uint64_t offset;
    if (n <= kFullStarCount)
        offset = static_cast<uint64_t>(n - 1) * kStarRecordSize;
    else
        offset = kShortStarsOffset + static_cast<uint64_t>(n - kFullStarCount - 1) * kShortStarRecordSize;
    return SeekCatalogOffset(file, offset) ? 0 : 1;
}

int ReadStarRecord(FILE* file, int32_t n, StarEntry* entry, FieldMask mask) {
    if (!file || !entry || n < kNextEntry) return 0;
    bool full;
    if (n == kNextEntry) {
        // A sequential read has no star number, so the record kind comes from the byte position.
        // After full record 1121815 the position equals kShortStarsOffset and the next read
        // switches to short records. The file must stand at a record boundary.
        const long position = std::ftell(file);
        if (position < 0) return 0;
        full = static_cast<uint64_t>(position) < kShortStarsOffset;
    } else {
        if (SeekStar(file, n) != 0) return 0;
        full = n <= kFullStarCount;
    }
    if (full) {
        StarRecord r;
        if (std::fread(&r, 1, sizeof r, file) != sizeof r) return 0;
        DecodeStarRecord(r, entry, mask);
    } else {
        ShortStarRecord r;
        if (std::fread(&r, 1, sizeof r, file) != sizeof r) return 0;
        DecodeShortStarRecord(r, entry, mask);
    }
    return 1;
}

// Code 10565 splits into index 5, subclass 20 and luminosity 5: 'G', 20 / 10 - 1 = 1 and "V" make
// "G1V". With subclass 25 the code is 10645 and the text "G1.5 V".
void FormatSpectralText(uint16_t code, char* out) {
    if (!out) return;
    out[0] = '\0';
    const int index = code & 0x0F;
    const int subclass = (code >> 4) & 0x7F;
    const int luminosity = code >> 11;
    // Index 14 has no letter either but passes this test, so its subclass and luminosity are still
    // written.
    if (code == 0 || index == 0 || index == 15) return;
    char text[32] = "";
    int used = 0;
    if (kSpectralClasses[index]) text[used++] = kSpectralClasses[index];
    if (subclass != 0) {
        // Subclass x = s / 10, written as x - 1; a fraction keeps a blank after it.
        if (subclass % 10 == 0)
            used += std::snprintf(text + used, sizeof text - used, "%d", subclass / 10 - 1);
        else
            used += std::snprintf(text + used, sizeof text - used, "%2.1f ", subclass * 0.1 - 1.0);
    }
    if (luminosity >= 1 && luminosity <= 5)
        std::snprintf(text + used, sizeof text - used, "%s", kLuminosityClasses[luminosity]);
    CopyBounded(out, text, kSpectralTextSize);
}

void DecodeStarRecord(const StarRecord& r, StarEntry* e, FieldMask mask) {
    if (!e || mask == 0) return;
    const uint32_t motionRa = r.motionRa;
    const uint32_t motionDec = r.motionDec;
    DecodePlace(r.ra, r.dec, motionRa, motionDec, e, mask);
    const uint32_t magnitude = r.magnitude;
    e->magnitude = StarMagnitude(magnitude);
    const uint32_t ppm = r.ppm;
    if (mask & kFieldPhysical) {
        e->k2 = static_cast<uint8_t>(ppm >> 24);
        const uint32_t pHr = r.pHr;
        // Steps of 0.00001 from -0.92: code 92000 gives 0, and code 100000 gives 0.08.
        e->p = ((pHr & 0x3FFFFu) * 0.01 - 920.0) * 0.001;
        const uint16_t q = r.q;
        e->q = q * 0.01 * 0.001;
        e->colour = Colour(r.colour);
        const int16_t value = r.r;
        e->r = value * 0.1;
        FormatSpectralText(r.spectral, e->spectral);
        const uint8_t flags = r.flags;
        e->f1 = flags & 0x03;
        e->f2 = (flags >> 2) & 0x07;
        e->f3 = flags >> 5;
        e->c = static_cast<char>(r.c);
        e->k4 = magnitude >> 28;
    }
    if (mask & kFieldIdentifiers) {
        DecodeTycho(r.tycho, e);
        const uint32_t hipVariable = r.hipVariable;
        e->hip = hipVariable & 0x1FFFFu;
        e->variable = hipVariable >> 17;
        // The low 20 bits end at 1048575, and the two flag bits add offsets: a low part of 5 gives
        // 700005 with bit 20 set and 400005 with bit 21 set.
        e->ppm = (ppm & 0xFFFFFu) + ((ppm & (1u << 20)) ? 700000u : 0u) + ((ppm & (1u << 21)) ? 400000u : 0u);
        const uint32_t hdK3 = r.hdK3;
        e->hd = hdK3 & 0x7FFFFu;
        e->k3 = hdK3 >> 19;
        const uint32_t saoNsv = r.saoNsv;
        e->sao = saoNsv & 0x3FFFFu;
        e->nsv = saoNsv >> 18;
        e->gc = r.gc;
        // The top 11 bits of both motion words are signed values.
        e->commonName = static_cast<int32_t>(motionRa) >> 21;
        // The signed shift copies the sign bit down: a top field of 2047 gives -1, where an
        // unsigned shift would give 2047.
        e->k1 = static_cast<int32_t>(motionDec) >> 21;
        DecodeDm(r.bd, &e->bdZone, &e->bd);
        DecodeDm(r.cd, &e->cdZone, &e->cd);
        DecodeDm(r.cp, &e->cpZone, &e->cp);
        const uint32_t pHr = r.pHr;
        e->hr = pHr >> 18;
        e->bayerFlamsteed = PackedBayerFlamsteedFromBytes(r.bayerLow, r.bayerHigh);
        e->u1 = r.u1;
        e->u2 = r.u2;
        e->u3 = r.u3;
        e->ccdm = (magnitude >> 11) & 0x1FFFFu;
        e->designation[0] = '\0';
        // Comes last because the choice reads the numbers stored above. It can open and close
        // another table for each star, a cost that a mask without this bit avoids.
        if (mask & kFieldDisplayDesignation) ChooseStarDesignation(e);
    }
}

void DecodeShortStarRecord(const ShortStarRecord& r, StarEntry* e, FieldMask mask) {
    if (!e || mask == 0) return;
    const uint32_t motionRa = r.motionRa;
    const uint32_t motionDec = r.motionDec;
    DecodePlace(r.ra, r.dec, motionRa, motionDec, e, mask);
    e->magnitude = StarMagnitude(motionRa >> 21);
    if (mask & kFieldPhysical) {
        e->k2 = static_cast<uint8_t>(motionDec >> 21);
        e->colour = Colour(r.colour);
        e->spectral[0] = '\0';
        e->f1 = e->f2 = e->f3 = 0;
        e->c = ' ';
        e->k4 = 0;
        e->p = e->q = e->r = 0.0;
    }
    if (mask & kFieldIdentifiers) {
        DecodeTycho(r.tycho, e);
        // Numbers the short record lacks are cleared, not left alone, so an entry reused after a
        // full record does not keep that star's numbers.
        e->hip = e->ppm = e->hd = e->sao = e->gc = e->variable = e->nsv = 0;
        e->commonName = 0;
        const DmDesignation none{' ', 0, '\0'};
        e->bdZone = e->cdZone = e->cpZone = 0;
        e->bd = e->cd = e->cp = none;
        e->hr = 0;
        e->bayerFlamsteed = 0;
        e->k1 = 0;
        e->k3 = e->u1 = e->u2 = e->u3 = 0;
        e->ccdm = 0;
        FormatTychoDesignation(e->designation, e->tyc1, e->tyc2, e->tyc3);
    }
}

// Tries the sources in a fixed order and stops at the first one the entry has, even if its table
// cannot be read. A star with a name record and an HR number gets an empty text, not its HR
// number, when the name is unreadable.
void ChooseStarDesignation(StarEntry* e) {
    if (!e) return;
    char* out = e->designation;
    out[0] = '\0';
    // A name record number of 0 or less is no name (-1 would read "the next
    // record").
    if (e->commonName > 0) return LoadStarCommonName(e->commonName, out, kOut);
    if (FormatBayerDesignation(out, e->bayerFlamsteed)) return;
    if (FormatFlamsteedDesignation(out, e->bayerFlamsteed)) return;
    if (e->variable != 0) return LoadVariableStarName(e->variable, out, kOut);
    if (e->hr != 0) {
        std::snprintf(out, kOut, "HR %u", e->hr);
    } else if (e->hd != 0) {
        std::snprintf(out, kOut, "HD %u", e->hd);
    } else if (e->sao != 0) {
        std::snprintf(out, kOut, "SAO %u", e->sao);
    } else if (e->ppm != 0) {
        std::snprintf(out, kOut, "PPM %u", e->ppm);
    } else if (e->hip != 0) {
        std::snprintf(out, kOut, "HIP %u", e->hip);
    } else if (e->bdZone != 0 || e->bd.number != 0) {
        // Zone or number alone is enough, because zone 0 is a real declination zone with its own
        // numbers.
        FormatDmDesignation(out, kDmBd, static_cast<int>(e->bdZone), e->bd);
    } else if (e->cdZone != 0 || e->cd.number != 0) {
        FormatDmDesignation(out, kDmCd, static_cast<int>(e->cdZone), e->cd);
    } else if (e->cpZone != 0 || e->cp.number != 0) {
        FormatDmDesignation(out, kDmCp, static_cast<int>(e->cpZone), e->cp);
    } else if (e->gc != 0) {
        std::snprintf(out, kOut, "GC %u", e->gc);
    } else if (e->ccdm != 0) {
        DoubleStarDesignation(e->ccdm, out);
    } else if (e->nsv != 0) {
        std::snprintf(out, kOut, "NSV %u", e->nsv);
    } else if (e->tyc3 != 0) {
        FormatTychoDesignation(out, e->tyc1, e->tyc2, e->tyc3);
    } else if (e->tyc1 != 0 || e->tyc2 != 0) {
        FormatGscDesignation(out, e->tyc1, e->tyc2);
    }
}
