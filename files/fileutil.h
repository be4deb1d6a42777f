// Small file and folder utilities used by every store, the importer and the
// setup dialogs: existence test, making a folder, a file's size, copying a
// file or the plain files of a folder. Paths are the program's own ('/' or '\', drive letters), relative to the working
// folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 1 when a file or folder of that name exists, else 0 (StoreFileExists).
int FileExists(const char* path);

// 1 when the path exists already or the folder was created now (through the
// write layer, StoreMakeFolder); 0 when it cannot be created (only the last
// component is created).
int EnsureDirectory(const char* path);

// The size of the file in bytes (low 32 bits); 0 when it cannot be opened for
// reading (missing, a folder, unreadable).
uint32_t GetFileSizeByName(const char* path);

// Copies source to destination: 2 when the source has nothing to copy
// (missing, unreadable or empty; the destination is then not touched), 1 when
// copied, 0 on failure. The copy goes into a temporary file beside the
// destination that replaces it only when every byte was written and closed,
// so a failure leaves no partial destination and an existing one unchanged.
int CopyFileContents(const char* source, const char* destination);

// The names of the plain files of folder (not sub-folders, hidden or system
// files, or symbolic links) that match pattern ("*", "*.dat"), in the order of
// the folder search. Empty when the folder is missing or nothing matches.
std::vector<std::string> ListPlainFiles(const char* folder, const char* pattern);

// Copies every plain file of the source folder (not its sub-folders, hidden
// or system files, or symbolic links) into the existing destination folder:
// 1 when all were copied, 0 at the first failure.
int CopyDirectoryFiles(const char* source, const char* destination);

// Deleting a folder tree, DeleteDirectoryTree, is the write layer's own
// (files/change/storefile.h): recovery uses it too.

// A number as the stores print it into a file name ("%0.9ld", "%0.8ld",
// "%0ld" of a 32-bit long): the u32 taken as a signed 32-bit number, with at
// least minDigits digits after the sign. So the object file of a Guide Star
// Catalog star, whose identifier 0x800b407b has bit 31 set, is
// "-2146746245.dat", and galaxy 224 in nine digits is "000000224".
std::string SignedFileNumber(uint32_t number, int minDigits);
