// The links store "user/links": web addresses with a description each, for
// any sky object, one text file per object in the folder of its class, with
// a sorted index of the objects that have links per class; link packages
// (exchange kind 3) with their registry, and named backups.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "attachments/perobject.h"
#include "files/change/storefile.h"
#include "objects/objectrecord.h"

using LinkIndexSet = ObjectIndexSet;

// ---- Paths and indexes ----

// Creates every class index that does not exist. 1.
int EnsureLinkIndexes();
// Writes an empty index of class 0..12 (making its folders first): 2, or 0.
int CreateLinkIndex(int32_t objectClass);
// "user/links/<class folder>/index.bin" of the class flag, and the link file
// of an object ("<class folder>/<id>.dat", "<id>s.dat" for a user object);
// empty for a flag without a class folder. Both ensure the indexes first.
std::string LinkIndexPath(uint32_t classFlag);
std::string LinkFilePath(uint32_t type, uint32_t classFlag, uint32_t id);
// The keys of every class. 1, or 0 with the set empty (an index that cannot
// be opened or read, a wrong head, a count beyond the keys).
int LoadLinkIndexes(LinkIndexSet* set);
void FreeLinkIndexes(LinkIndexSet* set);
// Signed comparison of whole keys, the bisection's compare function.
int CompareLinkKey(const void* key, const void* source, int32_t index, const void** element);
// 1 when the object's key is in its class's keys, else 0.
int IsObjectInLinkIndexes(const LinkIndexSet* set, const ObjectRecord* rec);
// Every {class flag, key} of every class. 1, or 0 with the list empty.
int ListLinkedObjects(std::vector<ClassKey>* entries);
// 1 when the object has links: its key is in its class's keys, or it is a
// built-in comet or minor planet whose alias (the user object of its
// designation) has links, and then *rec becomes the alias. Else 0 (also
// when the built-in name or comet file cannot be read).
int ResolveLinkedObject(const LinkIndexSet* set, ObjectRecord* rec);
// Sets marks[id] = 2 for every user object of the user type that has links
// (ids below size). 1, or 0 (other types, an index that cannot be read or
// holds no keys).
int MarkUserIdsInLinks(uint32_t type, uint8_t* marks, uint32_t size);

// ---- Link files ----
// Addresses and descriptions travel in buffers of kObjectLineSize (1,024)
// bytes.

// The object's link file opened for update behind its three head lines; a
// missing one is created with them. Null when the head names another object
// or is not this release's. The caller closes it.
StoreStream OpenLinkFile(const ObjectRecord* rec);
// The next link, cut at its line end and split at its first '#'; a line
// without '#' gives two empty texts. 1, or 0 at the end.
int ReadLinkLine(FILE* file, char* address, char* description);
// 1, or 0 with both empty when the line has no '#'.
int SplitLinkLine(const char* line, char* address, char* description);
// Reads n lines on and splits the next: 1, or 0 (also for n < 0).
int ReadLinkLineAt(FILE* file, int32_t n, char* address, char* description);
// Appends "<address>#<description>": 1; -1 when the object lists that
// address already (ignoring case); 0 on failure (the file as it was), also
// for an address or description holding a CR or LF, or a line of more than
// 1,023 characters.
int AppendLinkLine(const ObjectRecord* rec, const char* address, const char* description);
// Removes every link of that address (ignoring case). When no link is left
// the link file is deleted; the object's key stays in its index. 1 or 0.
int DeleteLink(const ObjectRecord* rec, const char* address);

// Adds a link to the object, or to its alias when the alias has links (the
// caller's record stays as it is); an object without links first gets its
// key. 1 added; -1 not added (an empty address, the address listed already,
// a class without a folder or an index that does not open, a CR or LF in
// the address or description, a line of more than 1,023 characters); 0 on
// failure, with the index and the link file as they were.
int AddLink(const ObjectRecord* rec, const char* address, const char* description);
// Deletes the object's links (or its alias's): the link file and the key.
// 1 (also when the link file was gone already); 0 when there is nothing to
// delete, with exactOnly when the links are filed under an alias of another
// type, or on failure (both as they were).
int DeleteObjectLinks(const ObjectRecord* rec, int32_t exactOnly);

// ---- Packages and registry ----

// Creates the package ("w+b") with its kind-3 header (title cut to 64
// characters, stamped now) and description. Null on failure.
StoreStream CreateLinkPackage(const char* path, const char* title, const char* description);
// Writes the 5 zero bytes after the last object. 1 or 0.
int WriteLinkPackageEnd(FILE* package);
// Ends the package, puts the object count into the fourth counter, closes it
// and registers its title and stamp: 0 when all of it was done; nonzero
// otherwise (nothing registered), when the caller removes the file.
int CloseLinkPackage(StoreStream& package, int32_t objects);
// The index of the package title in "user/links/registry.bin" (ignoring
// case), its stamp copied; -1 when absent or on error.
int32_t FindLinkRegistryEntry(const char* name, uint32_t* stamp);
// Registers the title with its stamp (replacing the stamp of a registered
// title). 1, or 0 (also for a null stamp).
int RegisterLinkPackage(const char* name, const uint32_t* stamp);
// 1 when the link may go into a package: an "http://" or "https://" address
// without "cgi", ".pl", "=", "&" or "?", or an address beginning "ftp".
int IsPortableLink(const char* line);

// The link entries of a package object, behind its head and user-object
// data: per portable link u32 L (the line's length + 1) and the line with
// its newline and NUL, then u32 0.
// Writes the portable links of an open link file, from its position (a CRLF
// line end is written as LF), and the u32 0: the number written, or -1.
int WritePortableLinks(FILE* package, FILE* linkFile);
// Reads one entry: 1 with the line (its newline kept, its NUL not) in *line,
// 0 at the end of the object's links (L = 0), -1 for a short read, or an L
// outside 2 .. 1,024 or without a NUL at L - 1.
int ReadPackageLinkEntry(FILE* package, std::string* line);
// Splits a package line into address and description (kObjectLineSize
// buffers) with its final newline cut off: 1 when the link may be added; 0
// when it is passed over (a CR or LF inside it, or not portable).
int SplitPackageLink(const std::string& line, char* address, char* description);

// Writes the object's block into a link package: the type and id, the
// user-object data, the portable links and u32 0. The number of links
// written; 0 when the object has no links (nothing written); -1 on failure.
int ExportObjectLinks(FILE* package, const ObjectRecord* rec);
// Reads the objects of a link package at its position until the five zero
// bytes, adding each object's user-object data to this database and its
// portable links with AddLink; progress(10) at every max(objects / 10, 1)
// entries read (end markers too). The number of links added, or -1 (a short
// read, a bad entry, damaged user-object data, an add that failed).
int ImportLinkPackageBody(FILE* package, int32_t objects, void (*progress)(int32_t));
// Imports the link package at path (its header into header when given, its
// description, malloc'd, into *description when asked for): the number of
// links added, then the package is registered; -1 for a file that does not
// open, a header that is not this release's or not of kind 3, a failed
// body or a failed registration (no description is handed out; links added
// before the failure stay).
int ImportLinkPackage(const char* path, StoreFileHeader* header, char** description, void (*progress)(int32_t));

// ---- Backup ----

// "<root>/noctivue backup <name>/web links": the class folders with every
// link file and the registry. 1, 2 when the backup already holds links, 0.
int BackupLinks(const char* root, const char* name);
// Restores the links of "<root>/noctivue backup <name>/web links", as one
// change (RestoreObjectStore): the class folders emptied and rebuilt from the
// backup's link files with AddLink, then the registry copied. 1; 0 when there
// is no such backup (nothing changed), for a name with '/' or '\', or when a
// step failed (the live links as they were, also after a crash from the next
// start on); -1 when they could not be put back at once (the journal stays
// for the next start).
int RestoreLinks(const char* root, const char* name);
// Deletes "tmp/links", where the restores of earlier releases kept the live
// files.
void DeleteLinkTemp();
