#include "logbook/logbackup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/stringutil.h"
#include "files/backupfolder.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "logbook/logexchange.h"
#include "logbook/logmisc.h"
#include "logbook/logstore.h"

namespace {

constexpr const char* kLogRoot = "user/log";
constexpr const char* kSaveArea = "tmp/log";
constexpr const char* kBackupPart = "logs";
constexpr const char* kFacetFolders[] = {"class", "night", "loc", "observer", "instrument", "cons"};
constexpr const char* kMiscFolder = "misc";

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The folders a save area and a backup hold, below their root: the class
// folders, "misc" and the facet folders.
std::vector<std::string> LogFolders() {
    std::vector<std::string> folders(std::begin(kObjectClassFolders), std::end(kObjectClassFolders));
    folders.push_back(kMiscFolder);
    folders.insert(folders.end(), std::begin(kFacetFolders), std::end(kFacetFolders));
    return folders;
}

// Copies the "*.bin" files of a live folder into a backup folder, the names
// lower-cased or kept, leaving out the names given: false at a failed copy.
bool CopyBins(const std::string& from, const std::string& to, bool lower, std::vector<const char*> skip) {
    for (const std::string& found : ListPlainFiles(from.c_str(), "*.bin")) {
        const std::string name = lower ? LowerCase(found) : found;
        bool skipped = false;
        for (const char* s : skip) skipped = skipped || CompareNoCase(name.c_str(), s) == 0;
        if (skipped) continue;
        if (CopyFileContents(Join(from, found).c_str(), Join(to, name).c_str()) == 0) return false;
    }
    return true;
}

// Deletes the plain files of the folders below the log's root, all in one
// call (one sync of the change's journal before the first goes): false at
// the first that stays.
template <typename Folders>
bool DeletePlainFiles(const Folders& folders) {
    std::vector<std::string> paths;
    for (const auto& folder : folders) {
        const std::string live = Join(kLogRoot, folder);
        for (const std::string& name : ListPlainFiles(live.c_str(), "*")) paths.push_back(Join(live, name));
    }
    return StoreRemoveFiles(paths) != 0;
}

void AppendDebugLine(const char* root, const char* dateText, const std::string& folder) {
    StoreStream file = StoreOpen("debug.txt", "a");
    if (!file) return;
    const std::string line = std::string("path=") + (root ? root : "") + ": dates=" + (dateText ? dateText : "") +
                             ": folder=" + folder + ":\n";
    StoreWriteHere(file.get(), line.data(), line.size());
}

// The steps of the restore; 1, or the code of the step that failed.
int RebuildFromBackup(const std::string& backup) {
    std::vector<std::string> entryFolders(std::begin(kObjectClassFolders), std::end(kObjectClassFolders));
    entryFolders.push_back(kMiscFolder);
    if (!DeletePlainFiles(entryFolders)) return -104;
    if (!DeletePlainFiles(kFacetFolders)) return -105;

    // Every backed-up entry, added again class by class in folder order. The
    // mask of a record chooses its class, whatever folder it came from, so
    // every class starts afresh before the first add.
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c)
        if (!CreateLogClassFiles(c)) return -502;
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        const std::string from = Join(backup, kObjectClassFolders[c]);
        for (const std::string& name : ListPlainFiles(from.c_str(), "*.bin")) {
            StoreStream file = StoreOpenRegular(Join(from, name).c_str());
            if (!file) return -500;
            LogEntryRecord rec;
            std::string description;
            if (!ReadLogRecordAndMerge(file.get(), &rec, &description)) return -501;
            const uint32_t length = rec.descriptionLength;
            if (AddLogEntry(&rec, length >= 2 ? description.c_str() : nullptr) < 0) return -502;
        }
    }
    // The miscellaneous notes under new numbers; a name already added is
    // accepted.
    const std::string misc = Join(backup, kMiscFolder);
    for (const std::string& name : ListPlainFiles(misc.c_str(), "*.bin")) {
        StoreStream file = StoreOpenRegular(Join(misc, name).c_str());
        if (!file) return -600;
        LogMiscNoteHead head;
        char* text = nullptr;
        if (!ReadLogMiscNote(file.get(), &head, &text)) return -601;
        const int added = AddLogMiscNote(ferrimo::FieldText(head.name).c_str(), text);
        std::free(text);
        if (added == 0) return -602;
    }
    // The facet notes as they are.
    for (const char* folder : kFacetFolders) {
        const std::string from = Join(backup, folder), to = Join(kLogRoot, folder);
        for (const std::string& name : ListPlainFiles(from.c_str(), "*.bin"))
            if (CopyFileContents(Join(from, name).c_str(), Join(to, name).c_str()) == 0) return -700;
    }
    // The registry is part of the change as well: a copy that fails (a
    // missing one in the backup leaves the live registry) fails the restore
    // like a facet note's.
    if (CopyFileContents(Join(backup, "registry.bin").c_str(), kLogRegistryPath) == 0) return -700;
    return 1;
}

}  // namespace

int BackupLogStore(const char* root, const char* dateText) {
    return MakeBackupPart(root, dateText, kBackupPart, [](const std::string& backup) {
        // The log as its files hold it: the layer writes what a batch holds
        // of a file before the copy reads it.
        for (const std::string& folder : LogFolders())
            if (!StoreMakeFolder(Join(backup, folder).c_str())) return false;
        for (const char* folder : kObjectClassFolders)
            if (!CopyBins(Join(kLogRoot, folder), Join(backup, folder), true, {"pid.bin"})) return false;
        if (!CopyBins(Join(kLogRoot, kMiscFolder), Join(backup, kMiscFolder), true, {"index.bin", "pid.bin"}))
            return false;
        for (const char* folder : kFacetFolders)
            if (!CopyBins(Join(kLogRoot, folder), Join(backup, folder), false, {})) return false;
        CopyFileContents(kLogRegistryPath, Join(backup, "registry.bin").c_str());
        return true;
    });
}

int RestoreLogStore(const char* root, const char* dateText) {
    // The backup first: nothing changes without one.
    const std::string backup = Join(BackupFolderPath(root, dateText), kBackupPart);
    if (!root || !IsAcceptedBackupName(dateText) || !FileExists(backup.c_str())) {
        AppendDebugLine(root, dateText, backup);
        return -100;
    }
    // One change: what the live log was is kept in the change's journal
    // (the -101 of a save that cannot be made), and a failed step or a crash
    // puts it back whole. The backup is only read.
    return RunRestoreChange([&backup] { return RebuildFromBackup(backup); }, 1, -101, -1);
}

int ClearLogRestoreTemp() {
    if (!FileExists(kSaveArea)) return 1;
    for (const std::string& folder : LogFolders()) {
        const std::string saved = Join(kSaveArea, folder);
        if (FileExists(saved.c_str())) DeleteDirectoryTree(saved.c_str());
    }
    DeleteDirectoryTree(kSaveArea);
    return FileExists(kSaveArea) ? 0 : 1;
}
