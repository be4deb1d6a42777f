// The preferences part of a named backup: the nine small preference files of
// "user", every "user/*.dat" file and the horizon profiles, copied into
// "<root>/noctivue backup <name>/prefs" and put back from there as one change
// of the user database.
#pragma once

#include <cstddef>

// The nine files, relative to "user", in the order they are copied.
inline constexpr const char* kPreferenceFileNames[] = {
    "dds.bin",      "instr.bin",  "observer.bin",       "loc.bin", "eyep.bin", "ms.bin",
    "scenario.bin", "charts.bin", "schemeregistry.bin",
};
inline constexpr std::size_t kPreferenceFileCount = 9;
static_assert(sizeof kPreferenceFileNames / sizeof kPreferenceFileNames[0] == kPreferenceFileCount);

inline constexpr const char kPreferencesSafetyCopy[] = "tmp/prefs";

// Copies the preferences into the backup's "prefs" folder, which appears only
// when everything was copied. 1 done, 2 that backup part exists already
// (nothing copied), 0 failure (no "prefs" is left) or a name that is empty or
// holds '/' or '\'.
int BackupPreferences(const char* root, const char* name);
// Puts the backup's preferences in place, the horizon profiles included, as
// one change (RunRestoreChange). 1 restored; 0 when the backup part is
// missing, the name is refused, or a step failed: the live files are then as
// they were (after a crash, from the next start on; when they could not be put
// back at once, the change's journal stays for the next start). The backup is
// only read, and "tmp" is not touched.
int RestorePreferences(const char* root, const char* name);
// Deletes "tmp/prefs" (where the restores of earlier releases kept the live
// files) with everything in it.
void DeletePreferencesSafetyCopy();
