// What a power loss leaves of the working folder, for the fault disk
// (files/disk/faultdisk.h): while a power-loss fault is armed, the fault
// disk reports each change a call of the disk makes (a file's bytes, a
// folder's names) and each sync, and this module keeps what the disk is sure to hold: a file's bytes as at its last
// sync, a folder's names as at its last sync (everything as it was when the fault was armed until then), and every
// change made since. When the fault fires, the working folder is put back to one state the disk may show after a power
// loss. Either exactly what it is sure to hold (PowerLossStart), or a crash state drawn from a seed
// (PowerLossStartStates), as a POSIX disk may keep it: each unsynced creation, removal and rename survives or not on
// its own (a rename in both its folders at once); each 4 KiB page of a file shows its bytes after some number of the
// unsynced writes and cuts that reached it, in their order, whatever the other pages show (a later write surviving
// while an earlier one of another page is lost); the file's length is one it had since its last sync, bytes that no
// surviving write reached reading as zeros. A sync bounds it: a synced file's bytes and a synced folder's names are
// what they were at the sync. It models the disk from what the layer did, not from what the disk did, so that a test
// sees what a crash really leaves, and does not depend on syncs waiting for the disk. Paths are host paths (as
// TranslatePlatformPath gives them); only what lies inside the working folder is kept and put back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Starts keeping (the working folder as it is now counts as on the disk).
void PowerLossStart();
// The same, the put-back drawing its crash state from seed (the same seed
// and the same calls give the same state).
void PowerLossStartStates(uint64_t seed);
// Forgets everything kept.
void PowerLossStop();
// Whether PowerLossStart was called since the last stop.
bool PowerLossActive();

// Before the bytes of the open file change (a write, a cut, an open that
// empties it): its bytes as last synced are kept, once.
void PowerLossBeforeData(int fd);
// The same for a file given by its path (nothing when it does not exist).
void PowerLossBeforeDataAt(const std::string& host);
// Before a name in the folder of host is added, removed or replaced: the
// folder's names as last synced are kept, once; a file or folder at host
// that the change may drop keeps its bytes and its identity.
void PowerLossBeforeNameChange(const std::string& host);
// Before a rename from one host path to another: both folders' names are
// kept as above, and the rename becomes durable in both at the first sync
// of either.
void PowerLossBeforeRename(const std::string& from, const std::string& to);
// After a file or folder was created at host: it is new, so the disk holds
// it empty (and only under a synced name).
void PowerLossCreated(const std::string& host);
// After a name at host was removed (a file or a folder).
void PowerLossRemoved(const std::string& host);
// After a rename from one host path to another.
void PowerLossRenamed(const std::string& from, const std::string& to);
// After size bytes were written at offset of the open file.
void PowerLossWrote(int fd, int64_t offset, const void* data, std::size_t size);
// After the open file was cut (or emptied by its open) to length.
void PowerLossCut(int fd, int64_t length);
// After the open file was synced: its bytes now are on the disk.
void PowerLossSynced(int fd);
// After the folder at host was synced: its names now are on the disk.
void PowerLossFolderSynced(const std::string& host);

// Puts the working folder back to what the disk holds and stops keeping.
void PowerLossApply();
