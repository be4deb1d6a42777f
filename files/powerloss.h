// What a power loss leaves of the working folder, for the write layer's fault
// hook: while a power-loss fault is armed, the layer reports each change it
// is about to make (a file's bytes, a folder's names) and each sync, and this
// module keeps what the disk is sure to hold: a file's bytes as at its last
// sync, a folder's names as at its last sync (everything as it was when the
// fault was armed until then). When the fault fires, the working folder is
// put back to exactly that. It models the disk from what the layer did, not
// from what the disk did, so that a test sees what a crash really leaves.
// Paths are host paths (as TranslatePlatformPath gives them); only what lies
// inside the working folder is kept and put back.
#pragma once

#include <string>

// Starts keeping (the working folder as it is now counts as on the disk).
void PowerLossStart();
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
// After the open file was synced: its bytes now are on the disk.
void PowerLossSynced(int fd);
// After the folder at host was synced: its names now are on the disk.
void PowerLossFolderSynced(const std::string& host);

// Puts the working folder back to what the disk holds and stops keeping.
void PowerLossApply();
