// The standard texts of catalog designations, so that one designation reads
// the same everywhere (star reader, deep-sky decoders, display names, browse
// lists); the Greek letter names; the packed Bayer and Flamsteed layout of the
// star records.
//
// Every formatter writes at most kDesignationTextSize bytes with the NUL (the
// display designation fields are char[34]): callers pass at least that much.
// A null output writes nothing (and gives 0 where a result is returned).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kDesignationTextSize = 34;
constexpr int kGreekLetterCount = 24;      // 1 = Alpha ... 24 = Omega
constexpr std::size_t kGreekNameSize = 8;  // each name is held in 8 bytes
constexpr int kMaxLetterIndex = 26;        // letter suffixes: 1 = 'A' ... 26 = 'Z'

// The CCDM designation of a double-star system: right-ascension part (hhmm),
// declination part (ddmm, absolute) and its sign ('+' or '-').
struct CcdmDesignation {
    uint32_t raPart;
    uint32_t decPart;
    char sign;
};

// A Durchmusterung designation within its zone: sign ('+', '-' or blank),
// star number and suffix letter (blank when none).
struct DmDesignation {
    char sign;
    uint32_t number;
    char suffix;
};

// Durchmusterung catalogs of FormatDmDesignation.
enum DmCatalog : int { kDmBd = 1, kDmCd = 2, kDmCp = 3 };

// PK designation of a planetary nebula: galactic longitude (degrees) and
// latitude in tenths of a degree; the sign is passed apart.
struct PkDesignation {
    int32_t longitude;
    int32_t latitude;
};

// ESO galaxy designation: field, number, letter index.
struct EsoDesignation {
    uint16_t field;
    uint16_t number;
    uint16_t letterIndex;
};

// MCG galaxy designation: zone (-7 to 24), field, number, letter index.
struct McgDesignation {
    int16_t zone;
    uint16_t field;
    uint16_t number;
    uint16_t letterIndex;
};

// The packed Bayer and Flamsteed designation: 24 bits, stored as a u16 and a
// u8 in the star records and handled as u8 * 65536 + u16.
//   bits 0-7   Flamsteed number (0 = none)
//   bits 8-14  ConstellationId
//   bits 15-19 Greek letter, 1 = Alpha ... 24 = Omega (0 = none)
//   bits 20-23 superscript (0 = none)
struct BayerFlamsteedFields {
    int flamsteed;
    int constellation;
    int greek;
    int superscript;
};
uint32_t PackedBayerFlamsteedFromBytes(uint16_t low, uint8_t high);
BayerFlamsteedFields UnpackBayerFlamsteed(uint32_t packed);
// Each field is cut to its bit width.
uint32_t PackBayerFlamsteed(int flamsteed, int constellation, int greek, int superscript);

// Name of Greek letter 1..24 ("Alpha" ... "Omega"), null for any other value.
const char* GreekLetterName(int letter);

// Letter suffixes are letter indexes: 0 none, 1 'A', 2 'B' ...; an index
// outside 0..26 writes no letter either.

// "M %d".
void FormatMessierDesignation(char* out, int number);
// "NGC %d%c" and "IC %d%c".
void FormatNgcDesignation(char* out, int number, int letterIndex);
void FormatIcDesignation(char* out, int number, int letterIndex);
// "PK %03d%c%04.1lf": longitude, sign, latitude * 0.1.
void FormatPkDesignation(char* out, const PkDesignation& pk, char sign);
// "PN G%05.1lf%+04.1lf": galactic longitude and latitude (degrees).
void FormatPnGDesignation(char* out, double longitude, double latitude);
// "Markarian %d%c"; the length of the text written.
int FormatMarkarianDesignation(char* out, int number, int letterIndex);
// "Arp %d".
void FormatArpDesignation(char* out, int number);
// "Uppsala %d%c"; the length of the text written.
int FormatUgcDesignation(char* out, int number, int letterIndex);
// "ESO %d %d%c"; the length of the text written.
int FormatEsoDesignation(char* out, const EsoDesignation& eso);
// "MCG %d-%d-%d%c" (no zero padding); the length of the text written.
int FormatMcgDesignation(char* out, const McgDesignation& mcg);
// "PGC %ld".
void FormatPgcDesignation(char* out, long number);

// "%d %s" with the Flamsteed number and the constellation abbreviation: 1;
// 0 and an empty text when the number is 0 or the constellation is not one
// of the 88.
int FormatFlamsteedDesignation(char* out, uint32_t packed);
// "%s %s" (letter name, abbreviation) or "%s %d %s" with the superscript:
// 1; 0 and an empty text when there is neither letter nor superscript, when
// the letter is 0 (with a superscript) or above 24, or the constellation is
// not one of the 88.
int FormatBayerDesignation(char* out, uint32_t packed);

// "CCDM %04d%c%04d": right-ascension part, sign, declination part. 1.
int FormatCcdmDesignation(char* out, const CcdmDesignation& designation);
// "TYC %05d-%04d %1d". 1.
int FormatTychoDesignation(char* out, uint32_t tyc1, uint32_t tyc2, uint32_t tyc3);
// "GSC %05d-%04d": region, number. 1.
int FormatGscDesignation(char* out, uint32_t region, uint32_t number);

// "BD %c%2.2d %5.5d%c" (and "CD ...", "CP ...") with sign, zone, number and
// suffix; a blank, NUL or upper-case 'A' suffix is left out (a lower-case 'a'
// stays). 1; 0 and an empty text for another catalog.
int FormatDmDesignation(char* out, int catalog, int zone, const DmDesignation& designation);
