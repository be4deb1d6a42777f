// The preferences part of a named backup: the nine small preference files of
// "user", every "user/*.dat" file and the horizon profiles, copied into
// "<root>/noctivue backup <name>/prefs" and put back from there, with the live
// files kept in "tmp/prefs" while a restore runs.
#pragma once

#include <cstddef>

// The nine files, relative to "user", in the order they are copied.
inline constexpr const char* kPreferenceFileNames[] = {
    "dds.bin", "instr.bin", "observer.bin", "loc.bin", "eyep.bin",
    "ms.bin", "scenario.bin", "charts.bin", "schemeregistry.bin",
};
inline constexpr std::size_t kPreferenceFileCount = 9;
static_assert(sizeof kPreferenceFileNames / sizeof kPreferenceFileNames[0] == kPreferenceFileCount);

inline constexpr const char kPreferencesSafetyCopy[] = "tmp/prefs";

// Copies the preferences into the backup's "prefs" folder, which appears only
// when everything was copied. 1 done, 2 that backup part exists already
// (nothing copied), 0 failure (no "prefs" is left) or a name that is empty or
// holds '/' or '\'.
int BackupPreferences(const char* root, const char* name);
// Puts the backup's preferences in place, after keeping the live files in
// "tmp/prefs" (an older "tmp/prefs" is moved aside to "tmp/prefs.N"). 1
// restored; 0 when the backup part is missing, the name is refused, the live
// files cannot be kept ("user" untouched), or putting the backup in place
// failed and the live files were put back ("tmp/prefs" stays when even that
// failed).
int RestorePreferences(const char* root, const char* name);
// Deletes "tmp/prefs" with everything in it.
void DeletePreferencesSafetyCopy();
