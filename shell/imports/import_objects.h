// The objects of the 1.x files as the newer database keeps them: one 1.x
// object entry (of an observing list or a log entry) becomes an ObjectRecord.
// Catalog objects keep their type and identifier; 1.x user stars, comets and
// minor planets are added to the user stores, whose identifiers then name
// them. Also the fixed site and time of the designation look-ups of an import
// run. Each caller writes its own log lines from the status handed back.
// A failure of a user store is told apart from a record the store refused.
#pragma once

#include <string>
#include <vector>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "catalogs/smallbodies.h"
#include "objects/objectrecord.h"
#include "shell/v1/v1readers.h"
#include "shell/v1/v1records.h"

// The site and time that every designation look-up of an import run is
// given: Palomar Observatory (116.86 degrees west, 33.36 north, elevation 0,
// limiting magnitude 6.5, zone -8 h) on 1 January 2000 at 0 h UT, with the
// built-in delta T and the sidereal times.
struct ImportLookupContext {
    LocationRecord site;
    TimeContext time;
};
// Fills the context (every byte). Built once per run, before anything else.
void BuildImportLookupContext(ImportLookupContext* context);

// How the conversion of one object ended: the record is ready to be stored,
// the user object was not resolved (its ObjectId is -1), or the step that
// failed.
enum ImportObjectStatus {
    kImportObjectReady = 0,
    kImportObjectUnresolved,          // no identifier in the user store: "No object PID"
    kImportObjectNoV1Stars,           // "stellar.bin" of the 1.x folder does not open
    kImportObjectV1StarNotFound,      // the star's PID is not in "stellar.bin"
    kImportObjectNoStarStore,         // "user/stellar.bin" does not open
    kImportObjectNoV1Comets,          // "comet.bin" of the 1.x folder does not open
    kImportObjectNoCometStore,        // "user/comet.bin" does not open
    kImportObjectNoV1MinorPlanets,    // "mp.bin" of the 1.x folder does not open
    kImportObjectNoMinorPlanetStore,  // "user/mp.bin" does not open
    kImportObjectStoreFailed,         // the user store failed to write the object
    kImportObjectReadFailed,          // a file the conversion reads failed (not a missing object)
    kImportObjectV1Unreadable,        // its 1.x file is there, but no record of the object could be read
};

// What a user store that failed did not take: the object ("the user star
// \"Nova\""), the store ("user/stellar.bin") and the cause (the failed
// write, or that the store does not open).
struct ImportObjectTrouble {
    std::string object;
    std::string store;
    std::string cause;
    // The records of the 1.x files that could not be read while an object
    // was resolved from its other records (a damaged element set passed
    // over, a file that ends after the sets read): each an error to log.
    std::vector<V1ReadTrouble> unread;
};

// Converts one 1.x object (its ObjectType 1 to 14) into record, which is
// zeroed and cleared first (bytes 129-132 are then 0 too):
// - a catalog type keeps its identifier and type, with the class flags of
//   the type and the 1.x flags byte at 120;
// - a user star (12) is read from the 1.x "stellar.bin" by its PID; when its
//   name reads as a designation of the catalogs (looked up at altitude 0 with
//   the context's site and time), the first object found is the object, as
//   the finder gave it; one found by its common name only when its display
//   name is the star's whole name, letter case aside. Otherwise the star is
//   added to (or replaces the star of its name in) "user/stellar.bin";
// - a user comet (13) adds every element set of its 1.x id to
//   "user/comet.bin" and takes the identifier of the last set added;
// - a user minor planet (14) adds every element set of its 1.x id to
//   "user/mp.bin" and takes the identifier of the last set added.
// A user object keeps ObjectId -1 (and gives kImportObjectUnresolved) when
// its 1.x id is not one the 1.x files can name (a comet id outside 1 ...
// 65,535, a PID or minor-planet id below 1: nothing is then read or added)
// or when no store took it without a failed write (a refused record). A
// user store that does not open, or an add whose write fails, gives its
// status with the trouble filled in (when given): an error, not a skip. What
// was added to a user store stays there, whatever the caller does with the
// record. A null context looks the star's name up without a site and a time.
// A read that failed under the conversion (a reference table, a file of a
// user store the system could not read) gives kImportObjectReadFailed with
// the object, the file and the cause in the trouble: the object is not known
// missing, so its list or entry is an error. A 1.x file of the user objects
// ("stellar.bin", "comet.bin", "mp.bin") that is there but gives no record
// of the object (it does not open, ends before, or holds only damaged
// records of it) gives kImportObjectV1Unreadable, the file, record and
// reason in the trouble: that object is left out, as an error. Damaged
// element sets are passed over: the object is made of its other sets, and
// what was passed over (or ended the file after them) is in trouble->unread.
int ConvertV1Object(const V1ObjectEntry& entry, ImportLookupContext* context, ObjectRecord* record,
                    ImportObjectTrouble* trouble = nullptr);

// Starts the object conversions of one import run (the notes below are
// written once per run); a nutation table whose file could not be read is
// read again.
void BeginV1ObjectRun();
// When a user-star lookup could not build the PID index "us_pid.bin" in the
// 1.x folder (a read-only folder, a full disk) or read the one there, writes
// once per run "<area>: Warning: cannot make <path> (<reason>); the user
// stars are read from stellar.bin instead\n" ("cannot read <path> ..." for
// an index that is there but does not open or is cut short).
void LogV1StarIndexTrouble(const char* area);

// "<file>: <cause>" of a read failure's trouble, for its log line.
std::string ReadFailureText(const ImportObjectTrouble& trouble);
// Writes the line of each record in trouble.unread (LogV1Trouble under the
// area); the number written or written before (each is an error).
int LogUnreadV1Records(const char* area, const ImportObjectTrouble& trouble);

// Whether the status is a failure of a user store ("user/stellar.bin",
// "user/comet.bin", "user/mp.bin" does not open, or failed to write the
// object): an error of the import, not a skip.
bool IsUserStoreFailure(int status);

// For a status of a 1.x file that does not open (kImportObjectNoV1Stars,
// ...NoV1Comets, ...NoV1MinorPlanets): when that file exists but cannot be
// read, writes the reason to the import log under the area ("Log",
// "Observing List") and returns 1 (an error of the import, not a skip); 0
// for a file that is not there and for every other status.
int LogV1ObjectFileTrouble(const char* area, int status);

// The CometRecord of a 1.x comet element set: all 130 bytes zero, then the
// periodic number, type letter, name (at most 28 characters), the ten bytes
// of the designation (byte 42 stays 0), the comet id, the perihelion time,
// epoch, elements and magnitude parameters, the scaled parameter and the
// reference (at most 10 characters).
void CometRecordFromV1(const V1CometRecord& v1, CometRecord* out);
