// Catalog data folders and the conventions every catalog table reader shares:
// the folder prefixes set at start-up, table numbers to file paths, the shared
// openers and record seek, 24-bit record numbers, binary angles, packed
// Durchmusterung designations, the table header, the notes table and the
// object-size text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Folders of the reference catalogs ("noctivue.ini" lines 1 to 3).
enum CatalogFolder : int {
    kFolderSmallTables = 0,  // csn_alp, gg, pln, oc, glob, neb, dn, connames, conbound, conrect
    kFolderMainTables = 1,   // every other table
    kFolderGscAndPlaces = 2  // the Guide Star Catalog tree and the places files
};

// Catalog table numbers; the file of table t is "<folder prefix><name>.bin",
// the name being string 8000 + t.
enum CatalogTable : int {
    kTableStars = 0,
    kTableCsn = 1,
    kTableNotes = 2,
    kTableHip = 3,
    kTableSao = 4,
    kTableBd = 5,
    kTableCd = 6,
    kTableCp = 7,
    kTableFlamsteed = 8,
    kTableBayer = 9,
    kTableHrbs = 10,
    kTableGc = 11,
    kTableHd = 12,
    kTableCcdm = 13,
    kTableCcdmIndex = 14,
    kTableAdsCcdm = 15,
    kTableHc = 16,
    kTableLpIndex = 17,
    kTableLpRef = 18,
    kTableLpSup = 19,
    kTableLpNotes = 20,
    kTableVindex = 21,
    kTableVref = 22,
    kTableNsvref = 23,
    kTableLandolt = 24,
    kTableNgc = 25,
    kTableMessier = 26,
    kTableIc = 27,
    kTableCnCross = 28,
    kTableGal = 29,
    kTableMcg = 30,
    kTableEsob = 31,
    kTableMkn = 32,
    kTableArp = 33,
    kTableUgc = 34,
    kTableQso = 35,
    kTablePln = 36,
    kTablePk = 37,
    kTableOc = 38,
    kTableOcl = 39,
    kTableOcCross = 40,
    kTableGlob = 41,
    kTablePalomar = 42,
    kTableTerzan = 43,
    kTableNeb = 44,
    kTableConNames = 45,
    kTableConBound = 46,
    kTableCsnAlp = 47,
    kTableVnames = 48,
    kTableDdo = 49,
    kTablePpm = 50,
    kTableGeneva = 51,
    kTableUbvri = 52,
    kTableUvby = 53,
    kTableCnames = 54,
    kTableConRect = 55,
    kTableVarexpl = 56,
    kTableTycho = 57,
    kTableDmb = 58,
    kTableGg = 59,
    kTableAbellPn = 60,
    kTableAro = 61,
    kTableEso = 62,
    kTableMinkowski = 63,
    kTableHaro = 64,
    kTableKohoutek = 65,
    kTableHenize = 66,
    kTablePng = 67,
    kTablePnDes = 68,
    kTablePgc = 69,
    kTableDn = 70,
    kTableLdn = 71,
    kTableBarnard = 72,
    kTableDc = 73,
    kTableGbc = 74,
    kTableQsoDes = 75,
    kTableQ = 76,
    kTableStruve = 77,
    kTableGDes = 78,
    kTableSh = 79,
    kTableGum = 80,
    kTableRcw = 81,
    kTableLbn = 82,
    kTableVdb = 83,
    kTableNebOther = 84
};

constexpr int kCatalogTableCount = 85;
constexpr std::size_t kCatalogFolderSize = 64;     // 63 characters and the NUL
constexpr std::size_t kCatalogFolderMaxText = 62;  // longest text accepted (room for the '/')
constexpr uint32_t kNextRecord = 0xFFFFFFFFu;      // record number: read on, without seeking
constexpr uint32_t kNone24Bit = 0xFFFFFFu;         // 24-bit record number: none / end of list
constexpr int32_t kNextEntry = -1;                 // signed record number: read on

// The record number to seek for a reader's signed number n: kNextRecord for
// kNextEntry, n itself from 0. 0 (refused) for every other negative number,
// which as an unsigned value would be a huge record number.
int CatalogRecordNumber(int32_t n, uint32_t* out);

// Reads record n (numbered from `firstNumber`, or kNextEntry for the record
// at the current position) of a table of `recordSize`-byte records from the
// start of the file: 1, or 0 for a null file, a refused number or a failed
// seek or read.
int ReadCatalogEntry(FILE* file, int32_t n, uint32_t firstNumber, void* out, uint32_t recordSize);
constexpr std::size_t kObjectSizeTextSize = 132;  // output of FormatObjectSize

// FieldMask: the groups of fields a catalog record reader decodes. -1 (all
// bits) decodes everything. Each table's reader says what each bit covers
// there.
typedef int32_t FieldMask;
enum FieldMaskBit : int32_t {
    kFieldPosition = 1,  // right ascension, declination
    kFieldMagnitude = 2,
    kFieldSize = 4,                 // deep-sky tables
    kFieldIdentifiers = 8,          // catalog numbers and other identifiers
    kFieldPhysical = 16,            // photometry, spectral or type text, flags
    kFieldProperMotion = 32,        // stars
    kFieldComponents = 64,          // the component records of a multiple star
    kFieldDisplayDesignation = 128  // a star's display designation (with 8)
};
constexpr FieldMask kFieldAll = -1;

// One row of the table list: the string id of its name and its folder.
struct CatalogTableInfo {
    uint16_t nameId;
    uint8_t folder;
};

// The row of table t, or null when t is not a catalog table.
const CatalogTableInfo* GetCatalogTableInfo(int t);

// Folder of table t (0..2), or -1 when t is not a catalog table.
int CatalogTableFolder(int t);

// Sets the three catalog folder prefixes: backslash runs become one '/', and a
// '/' is appended when missing (an empty text becomes "/"). Marks the tables
// ready. Returns 1; 0 (nothing changed) for a null text or one longer than 62
// characters, which would not fit its prefix with the '/'.
int SetCatalogFolders(const char* folder0, const char* folder1, const char* folder2);

// The same for the second set of data folders ("noctivue.ini" lines 4 to 6).
int SetSecondDataFolders(const char* folder4, const char* folder5, const char* folder6);

// Prefix of folder i (0..2), or null while the folders are not set.
const char* GetCatalogFolder(int i);
const char* GetSecondDataFolder(int i);

// Returns both folder sets to their start state (empty, not ready). For tests.
void ResetCatalogFolders();

// In place: each run of backslashes becomes one '/'; forward slashes stay.
void NormalizePathSlashes(char* path);

// "<prefix of folder f><name of table t>.bin" in one static buffer that the
// next call overwrites. Does not test the ready flag. An empty text for a
// table or folder number out of range.
const char* BuildCatalogTablePath(int t, int f);

// Opens table t "rb" from its folder; null while the folders are not set or
// when the file cannot be opened. The caller closes the file.
FILE* OpenCatalogTable(int t);

// A table that is missing is one the disc does not hold; one that exists but
// does not open (no permission, a failing disc) is noted by the openers, so
// that an operation that must not go on with a table unread can tell the two
// apart. Clears the note.
void ClearCatalogTableTrouble();
// "" when every table opened since the last clear either opened or was not
// there; else the first that was there but did not open: "<path> (<reason>)".
std::string CatalogTableTrouble();

// The same without the ready-flag test (while the prefixes are empty the
// path is the bare name in the working folder).
FILE* OpenCatalogTableUnchecked(int t);

// Seeks to a byte offset of a catalog file: 1, or 0 for a null file, an offset
// beyond what fseek takes or a failed seek.
int SeekCatalogOffset(FILE* file, uint64_t offset);

// Positions the file at record `number` of a table of fixed-size records
// that starts `headerBytes` into the file; `firstNumber` is 0 or 1, the number
// of the first record. kNextRecord leaves the position as it is. 1 ok, 0 for
// a null file, a number below the first one or a failed seek.
int SeekCatalogRecord(FILE* file, uint32_t number, uint32_t firstNumber, uint32_t recordSize, uint64_t headerBytes);

// Seeks as above and reads the whole record into out; 1 ok, 0 on failure.
int ReadCatalogRecord(FILE* file, uint32_t number, uint32_t firstNumber, void* out, uint32_t recordSize,
                      uint64_t headerBytes);

// Binary angles of the catalog files: radians = value * 2pi * 2^-31.
double BinaryAngleToRadians(int32_t value);
// The other way: RadiansToBinaryAngle (objects/objectrecord.h), which packs
// the object record's angles.

// A 21-bit proper-motion code of the star tables (low 21 bits of `bits`):
// (v * 1e-5 - 7.5) arcseconds per year, returned in radians per year. For
// right ascension this is the motion times cos(declination).
double ProperMotionFromBits(uint32_t bits);
// The same code in arcseconds per year (0 exactly for the code 750000).
double ProperMotionArcseconds(uint32_t bits);

// Three little-endian bytes into a cleared 32-bit value.
void Unpack24Bit(const void* bytes, uint32_t* out);
// Three bytes into the low end of *out, keeping its top byte.
void Copy24Bit(const void* bytes, uint32_t* out);

// Durchmusterung zone code: '+' z gives 89 - z, a blank 180, any other sign 90 + z.
int DmZoneCode(char sign, int zone);
// Inverse of DmZoneCode: below 90 '+', 90..179 '-', from 180 a blank with zone 0.
void DmZoneFromCode(int code, char* sign, int* zone);

// Packs number | zone code << 15 | suffix value << 23 (suffix 'a' or 'A' = 1,
// blank = 0). Out-of-range values are reported on standard output and packed
// anyway.
void PackDmDesignation(uint32_t* out, char sign, int zone, int number, char suffix);
// Unpacks a packed designation; the suffix comes back as a lower-case letter
// or a blank.
void UnpackDmDesignation(uint32_t packed, char* sign, int* zone, int* number, char* suffix);

// |a - b| folded into [0, pi] (radians).
double ComputeAngleDifference(double a, double b);

// Writes the 4-byte table header (03 D9 00 02) at the start; 1 ok, 0 failure.
int WriteTableHeader(FILE* file);
// Positions the file after the table header; 1 ok, 0 failure.
int SkipTableHeader(FILE* file);

// The notes table (table 2), opened "rb"; null when not set or missing.
FILE* OpenNotesTable();
// Reads note n (from 1) into text, at most capacity - 1 bytes, terminated.
// 0 for a null file or buffer, n = 0, an unreadable entry, offset 0 (no
// note) or a text that does not read; 1 otherwise.
int ReadCatalogNote(FILE* file, uint32_t n, char* text, std::size_t capacity);

// The size of an object (axes in arcminutes) as text in out, which holds
// kObjectSizeTextSize bytes: degrees above 120', arcminutes from 1', else
// arcseconds; "unknown" when both axes are 0, the major axis is negative or
// an axis is not finite.
void FormatObjectSize(char* out, double major, double minor);

// In place: every run of blanks becomes one blank.
void SqueezeBlanks(char* text);

// Prints the ten folder-0 tables, "%2d %s\n", to standard output.
void PrintFolderZeroTables();
