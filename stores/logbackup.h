// The backup of the observing log into "<root>/noctivue backup <date>/logs"
// (entry records, miscellaneous notes, facet notes and the registry; the
// derived files are left out) and its restore, which rebuilds every derived
// file by adding the entries again and puts the live log back, from its save
// area "tmp/log", when a step fails.
#pragma once

// Copies the log into the backup: 1 done; 2 when the backup exists already
// (nothing written); 0 for a refused date text (empty, or holding '/' or
// '\'), a folder that cannot be made or a file that cannot be copied (no
// backup is left, so a retry makes it afresh).
int BackupLogStore(const char* root, const char* dateText);

// Restores the log from the backup. 1 restored (the save area is removed);
// -100 when the backup does not exist or the date text is refused (a line is
// appended to "debug.txt"); -101, -102, -103 when the class folders, "misc"
// or the facet folders cannot be saved (the log untouched); -104, -105 when
// their files cannot be cleared, -500, -501, -502 when a backed-up entry
// cannot be opened, read or added, -600, -601, -602 the same for a
// miscellaneous note, -700 when a facet note cannot be copied: the live log
// is then put back as it was; -1 when it cannot be put back, the saved copy
// staying in "tmp/log". An older save area is kept aside as "tmp/log.N".
int RestoreLogStore(const char* root, const char* dateText);

// Deletes the save area "tmp/log" with everything below it: 1 when it is
// gone, 0 otherwise.
int ClearLogRestoreTemp();
