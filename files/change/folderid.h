// The working folder's identifier (StoreFolderId in storechange.h), kept in
// the folder's file "ferrimo.id" (kStoreFolderIdPath), the layer's own:
// drawn at random and made durable (written beside, synced, renamed into
// place, its name synced) before any journal names it, so that a journal
// stays bound to its folder when the folder is copied or restored with it
// or its disk comes back under another device number, and a journal copied
// alone into another folder is still refused. The file also records where
// the identifier was drawn (the machine's name and the folder's path): a
// copy of the folder found elsewhere keeps the identifier while a journal
// is in it (the journal is rolled back there as in its own folder), and
// draws one of its own at its first change without one, so that a journal
// of one copy is never taken for one of another. Its bytes: "FERRIMOF",
// version 2, the size of the place (4 each), the identifier's high and low
// halves (8 each), the place, and a check of every byte before it (8);
// version 1 is the same without a place (its size 0). Like the folder's
// lock file it is written by this module itself, under a descriptor of the
// folder and never through a link (the power-loss model of the write layer
// is told what it does).
#pragma once

#include <string>

#include "files/change/storechange.h"

namespace change_internal {

// What the identifier's file of a folder holds: the identifier and the
// place it was drawn in ("" in a file of version 1), or why there is none
// ("ferrimo.id is missing", "... is damaged", "... is not a plain file (it
// is a folder)", "... cannot be read (Permission denied)"), and whether
// that is a file the layer may write anew (missing or damaged).
struct FolderIdFile {
    StoreFolderId id;
    std::string place;
    std::string problem;
    std::string cause;  // the problem as a failed call notes it ("it is a folder, not a plain file")
    bool replaceable = false;
};
FolderIdFile ReadFolderIdFile(int folder);

// The place of the working folder as the identifier's file records it.
std::string FolderPlaceHere();

// The identifier of the working folder; with make, written first (under the
// folder's lock) when the folder has none (or a damaged one) and no journal
// is there that could have named another, and drawn anew when the one there
// was drawn in another place and no journal is there. Empty when it cannot
// be read (or made); make then notes why as a failed call (what stands at
// the identifier's name, or the failed write).
StoreFolderId FolderIdHere(bool make);
// Writes the identifier into the working folder (open as folder) with the
// place here: true when it is on the disk.
bool WriteFolderIdHere(int folder, const StoreFolderId& id);
// The identifier of a folder a link of the working folder leads to (open
// as folder; relative: the link's path), kept in that folder as the working
// folder keeps its own: written first (durable before it returns) when the
// folder has none. The journal binds the link to it (kJournalLink), so that
// recovery follows the link only to the folder it led to, whatever device
// and inode numbers the folder has after a remount. Empty when it can be
// neither read nor made.
StoreFolderId FolderIdOf(int folder, const std::string& relative);
// The identifier kept in the open folder, or empty: nothing is written.
StoreFolderId ReadFolderIdOf(int folder);

}  // namespace change_internal
