// The pieces that the named backups of the user database share: the check of
// a backup name, the folder "<root>/noctivue backup <name>", putting a backup
// file in place (a missing or empty one removes the live file), putting a
// saved live file back, and keeping an older safety folder aside instead of
// deleting it.
#pragma once

#include <functional>
#include <string>

// A backup name names one folder below the root: 1 when it is not empty and
// holds neither '/' nor '\', else 0 (also for null).
int IsAcceptedBackupName(const char* name);

// "<root>/noctivue backup <name>".
std::string BackupFolderPath(const char* root, const char* name);

// Makes one part ("prefs", "supp") of the backup "<root>/noctivue backup
// <name>": fill copies everything into the folder it is handed
// ("<part>.partial", made afresh), which is renamed to the part only when fill
// succeeded. 2 when the part exists already (nothing copied), 1 done, 0 on
// failure (nothing of the part is left) or for a refused name.
int MakeBackupPart(const char* root, const char* name, const char* part,
                   const std::function<bool(const std::string& folder)>& fill);

// Puts the backup's copy of a file in place through a replacement; a copy that
// is missing or empty removes the live file instead. 1 or 0 (the live file as
// it was).
int PutFileInPlace(const std::string& source, const std::string& live);

// Replaces path by an empty file. 1 or 0.
int WriteEmptyFile(const std::string& path);

// A live file that a restore is about to replace or remove, where its saved
// copy lies (when it had content), and whether it existed. `copy` puts a
// saved copy back (CopyFileContents when null): 2 nothing to copy, 1 copied,
// 0 failed.
struct TouchedFile {
    std::string live;
    std::string saved;
    bool liveExisted = false;
    int (*copy)(const std::string& source, const std::string& destination) = nullptr;
};

// Puts one touched file back as it was: its saved copy, an empty file when it
// existed without content, or no file when it did not exist. 1 or 0.
int PutFileBack(const TouchedFile& file);

// Moves an older safety folder aside to "<folder>.N", the lowest free N >= 1,
// so that it is never lost: after a failed put-back it is the only copy of the
// user's files. 1 when there is none or it was moved, else 0.
int KeepOlderSafetyCopy(const char* folder);
