#include "stores/preferences.h"

#include <string>
#include <vector>

#include "files/backupfolder.h"
#include "files/fileutil.h"
#include "files/storefile.h"

namespace {

constexpr const char kUserFolder[] = "user";
constexpr const char kProfileFolder[] = "user/horizons";
constexpr const char kProfileTemp[] = "user/horizon.tmp";
constexpr const char kTmpFolder[] = "tmp";
constexpr const char kSafetyProfiles[] = "tmp/prefs/horizons";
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

    // The profile folder is made first, so that its files can be kept and the
    // backup's put into it like every other file.
    bool madeProfileFolder = false;
    if (!FileExists(kProfileFolder)) {
        if (!StoreMakeFolder(kProfileFolder)) return 0;
        madeProfileFolder = true;
    }
    auto dropProfileFolder = [&]() {
        if (madeProfileFolder) StoreRemoveFolder(kProfileFolder);  // only while still empty
    };

    // Prepare the safety copy. An older one is kept aside, never deleted: after
    // a failed put-back it is the only copy of the user's files.
    StoreMakeFolder(kTmpFolder);
    if (!KeepOlderSafetyCopy(kPreferencesSafetyCopy)) {
        dropProfileFolder();
        return 0;
    }
    auto dropSafetyCopy = [&]() {
        DeletePreferencesSafetyCopy();
        dropProfileFolder();
    };
    if (!StoreMakeFolder(kPreferencesSafetyCopy) || !StoreMakeFolder(kSafetyProfiles)) {
        dropSafetyCopy();
        return 0;
    }

    // Keep the live files. Until this is done nothing in "user" is touched.
    auto saveLive = [&]() -> bool {
        for (const char* file : kPreferenceFileNames) {
            if (!CopyFileContents(Join(kUserFolder, file).c_str(), Join(kPreferencesSafetyCopy, file).c_str()))
                return false;
        }
        for (const std::string& file : ListPlainFiles(kUserFolder, kDataPattern)) {
            if (!CopyFileContents(Join(kUserFolder, file).c_str(), Join(kPreferencesSafetyCopy, file).c_str()))
                return false;
        }
        return CopyDirectoryFiles(kProfileFolder, kSafetyProfiles) != 0;
    };
    if (!saveLive()) {
        dropSafetyCopy();
        return 0;
    }

    // Put the backup in place, each file through a replacement.
    std::vector<TouchedFile> touched;
    auto putAll = [&]() -> bool {
        for (const char* file : kPreferenceFileNames) {
            const std::string live = Join(kUserFolder, file);
            touched.push_back({live, Join(kPreferencesSafetyCopy, file), FileExists(live.c_str()) != 0});
            if (!PutFileInPlace(Join(prefs, file), live)) return false;
        }
        for (const std::string& file : ListPlainFiles(prefs.c_str(), kDataPattern)) {
            const std::string live = Join(kUserFolder, file);
            touched.push_back({live, Join(kPreferencesSafetyCopy, file), FileExists(live.c_str()) != 0});
            if (!PutFileInPlace(Join(prefs, file), live)) return false;
        }
        const std::string profiles = Join(prefs, "horizons");
        for (const std::string& file : ListPlainFiles(profiles.c_str(), "*")) {
            const std::string live = Join(kProfileFolder, file);
            touched.push_back({live, Join(kSafetyProfiles, file), FileExists(live.c_str()) != 0, CopyProfile});
            // As in a folder copy, an empty profile of the backup leaves the live one.
            if (!CopyProfile(Join(profiles, file), live)) return false;
        }
        return true;
    };
    if (putAll()) {
        DeletePreferencesSafetyCopy();
        return 1;
    }

    // Rollback: every touched file gets its saved copy back; one that had none
    // (it came from the backup) is removed again. A failure here keeps
    // "tmp/prefs" for the user.
    for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
        if (!PutFileBack(*it)) return 0;
    }
    dropSafetyCopy();
    return 0;
}

void DeletePreferencesSafetyCopy() { DeleteDirectoryTree(kPreferencesSafetyCopy); }
