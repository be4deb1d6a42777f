// Process-wide values of the shell (see winmain.h).
#include "shell/winmain.h"

#include <cstring>

char V1Folder[kV1FolderSize] = "";

void SetV1Folder(const char* folder) {
    std::memset(V1Folder, 0, sizeof V1Folder);
    if (!folder) return;
    std::size_t n = strnlen(folder, kV1FolderSize - 1);
    std::memcpy(V1Folder, folder, n);
}

void ResetShellState() { std::memset(V1Folder, 0, sizeof V1Folder); }
