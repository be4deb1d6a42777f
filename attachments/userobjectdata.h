// The user-object data carried behind an object record: written from this
// database's user stores, read back into them, or stepped over. It stands
// above the catalogs, whose user stores hold it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Behind a record of a user object, the files that carry objects to another
// user database (list packages, exchange files, log entries) hold the object's
// data of this database: type 12 its 47-byte star record, 18 its 54-byte
// deep-sky record, 13 a u16 count and that many 130-byte comet element sets,
// 14 a u32 count and that many 116-byte minor-planet element sets; every other
// type holds nothing.

// Builds the user-object data of the object of this user database in memory:
// the star or deep-sky record of the id, or the count and every element set
// of the comet or minor planet that bears it (a count of 0 when none does);
// empty for a type that carries none. 1, or 0 with bytes empty when a store
// cannot be opened or read, a star or deep-sky object of the id is not
// stored, or bytes is null.
int UserObjectDataBytes(uint32_t type, uint32_t id, std::vector<uint8_t>* bytes);
// Writes that data at the stream's position with one checked write, so that
// the count always names the records that follow it. 1 (also when the type
// carries nothing), or 0 with nothing written for a null stream and every
// failure of UserObjectDataBytes or of the write.
int WriteUserObjectRecord(FILE* stream, uint32_t type, uint32_t id);
// Reads the user-object data of the type at the stream's position and adds
// the object to this user database (a star or deep-sky object added or
// replaced by name, each element set added to the comet or minor-planet
// store, which is then sorted; the minor-planet sets of one block stay one
// object, under the identifier of the first set added); *id becomes the
// object's identifier here.
// 1 when read and added (a type that carries nothing reads nothing, with *id
// as it was; so does a comet or minor planet with a count of 0); 0 for a null
// stream or id, a short read, a count whose records do not fit in the rest
// of the stream (nothing is added then), a store that cannot be opened, and
// an add or sort that fails. Sets added before a failing one stay added.
// Imports and restores only: a plain read steps over the data with
// SkipUserObjectRecord.
int ReadUserObjectRecord(FILE* stream, uint32_t type, uint32_t* id);

// Reads past the user-object data of the type at the stream's position,
// without touching any store; with copy, the data's bytes (count included)
// are handed out there (empty on failure). 1 when the whole data was read
// (also for a type that carries none); 0 for a null stream, a short read, or
// a count whose records do not fit in the rest of the stream (nothing more is
// read then).
int SkipUserObjectRecord(FILE* stream, uint32_t type, std::vector<uint8_t>* copy);
