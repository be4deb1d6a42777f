// The working folder's identifier (StoreFolderId in storechange.h), kept in
// the folder's file "ferrimo.id" (kStoreFolderIdPath), the layer's own:
// drawn at random once and made durable (written beside, synced, renamed
// into place, its name synced) before any journal names it, so that a
// journal stays bound to its folder when the folder is copied or restored
// with it or its disk comes back under another device number, and a
// journal copied alone into another folder is still refused. Its 40 bytes:
// "FERRIMOF", version 1, 0 (4 each), the identifier's high and low halves
// and a check of the 32 bytes before it (8 each). Like the folder's lock
// file it is written by this module itself, once in the folder's life,
// under a descriptor of the folder and never through a link (the power-loss
// model of the write layer is told what it does).
#pragma once

#include <string>

#include "files/change/storechange.h"

namespace change_internal {

// The identifier of the working folder; with make, written first (under the
// folder's lock) when the folder has none (or a damaged one) and no journal
// is there that could have named another. Empty when it cannot be read (or
// made).
StoreFolderId FolderIdHere(bool make);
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
