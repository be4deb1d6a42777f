// The pieces that the named backups of the user database share: the check of
// a backup name, the folder "<root>/noctivue backup <name>", putting a backup
// file in place (a missing or empty one removes the live file), and running a
// restore as one change of the user database.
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

// Runs the steps of a restore as one change (storechange), inside a write
// batch when none is open yet: one journal, and every file the restore
// changed synced once, at the end. The backup is only read. `steps` returns
// `done` when it succeeded, or its failure code, after which the change is
// rolled back. The result is that of steps; `unsaved` when the change cannot
// begin or cannot be made durable at its end (rolled back, the store as
// before); `notBack` when a failure could not be rolled back (the journal
// stays, and the next start or change rolls it back).
int RunRestoreChange(const std::function<int()>& steps, int done, int unsaved, int notBack);
