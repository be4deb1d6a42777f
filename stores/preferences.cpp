#include "stores/preferences.h"

#include <string>

#include "files/backupfolder.h"
#include "files/change/storefile.h"
#include "files/fileutil.h"

namespace {

constexpr const char kUserFolder[] = "user";
constexpr const char kProfileFolder[] = "user/horizons";
constexpr const char kProfileTemp[] = "user/horizon.tmp";
constexpr const char kDataPattern[] = "*.dat";

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Copies a profile into "user/horizons" through "user/horizon.tmp", outside
// that folder (whose plain files all count as profiles), so that nothing
// half-made ever lies among them. 2 for a missing or empty source (nothing
// changed), 1 copied, 0 failed.
int CopyProfile(const std::string& source, const std::string& live) {
    StoreReplacement replacement;
    if (!StoreBeginReplace(&replacement, live.c_str(), kProfileTemp)) return 0;
    const int copied = StoreCopyInto(&replacement, source.c_str());
    if (copied != 1) {
        StoreAbortReplace(&replacement);
        return copied == 2 ? 2 : 0;
    }
    return StoreCommitReplace(&replacement);
}

}  // namespace

int BackupPreferences(const char* root, const char* name) {
    return MakeBackupPart(root, name, "prefs", [](const std::string& partial) {
        for (const char* file : kPreferenceFileNames) {
            if (!CopyFileContents(Join(kUserFolder, file).c_str(), Join(partial, file).c_str())) return false;
        }
        for (const std::string& file : ListPlainFiles(kUserFolder, kDataPattern)) {
            if (!CopyFileContents(Join(kUserFolder, file).c_str(), Join(partial, file).c_str())) return false;
        }
        const std::string profiles = Join(partial, "horizons");
        if (!StoreMakeFolder(profiles.c_str())) return false;
        return CopyDirectoryFiles(kProfileFolder, profiles.c_str()) != 0;
    });
}

int RestorePreferences(const char* root, const char* name) {
    if (!root || !IsAcceptedBackupName(name)) return 0;
    const std::string prefs = Join(BackupFolderPath(root, name), "prefs");
    if (!FileExists(prefs.c_str())) return 0;

    // One change: the live files are kept in its journal, and a failed step
    // or a crash puts every one of them back, the horizon profiles included.
    // The backup is only read.
    return RunRestoreChange(
        [&prefs]() {
            if (!FileExists(kProfileFolder) && !StoreMakeFolder(kProfileFolder)) return 0;
            // Each file through a replacement; a file that is missing or
            // empty in the backup is removed from "user".
            for (const char* file : kPreferenceFileNames) {
                if (!PutFileInPlace(Join(prefs, file), Join(kUserFolder, file))) return 0;
            }
            for (const std::string& file : ListPlainFiles(prefs.c_str(), kDataPattern)) {
                if (!PutFileInPlace(Join(prefs, file), Join(kUserFolder, file))) return 0;
            }
            // As in a folder copy, an empty profile of the backup leaves the
            // live one.
            const std::string profiles = Join(prefs, "horizons");
            for (const std::string& file : ListPlainFiles(profiles.c_str(), "*")) {
                if (!CopyProfile(Join(profiles, file), Join(kProfileFolder, file))) return 0;
            }
            return 1;
        },
        1, 0, 0);
}

void DeletePreferencesSafetyCopy() { DeleteDirectoryTree(kPreferencesSafetyCopy); }
