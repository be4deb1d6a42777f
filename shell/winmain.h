// Process-wide values of the shell, alive for the whole run.
#pragma once

#include <cstddef>

// Longest 1.x folder text kept (the path dialog reads its edit with this bound).
constexpr std::size_t kV1FolderSize = 1024;

// The 1.x folder accepted in the path dialog; every 1.x path is built from it.
extern char V1Folder[kV1FolderSize];

// Sets V1Folder from a text, cut to kV1FolderSize - 1 characters (null: empty).
void SetV1Folder(const char* folder);

// Returns the process-wide values to their start (empty folder). For tests.
void ResetShellState();
