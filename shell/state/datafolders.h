// The data folders of "noctivue.ini": eight folder lines, a leading '#'
// standing for the drive of the data disc, checked and handed to the modules
// that read reference data (catalogs, minor planets, ephemeris series).
#pragma once

#include <string>

// Reads "<baseName>.ini" from the current folder: 1 when all eight lines were
// read, resolved, found and handed out; 0 otherwise (folders of the groups
// read before the failure stay handed out).
int LoadDataFolders(const char* baseName);
// 1 when "<baseName>.ini" of the current folder opens for reading as
// LoadDataFolders opens it (the mark of a working folder), else 0.
int DataFolderListOpens(const char* baseName);
// Why "<baseName>.ini" of the current folder is there but does not open for
// reading ("not a plain file" for a FIFO or a device, the system's text
// otherwise); "" when it opens or is not there.
std::string DataFolderListProblem(const char* baseName);
// Returns 0 for a line shorter than 2 characters; otherwise removes its last
// character (the line end the reader keeps) and returns 1 when what is left
// names an existing file or folder, else 0.
int CheckFolderLine(char* line);
// The first drive letter from 'D' to 'Z' whose root holds "noctivue2.id"; 0
// when none has it.
char FindDataDrive();
