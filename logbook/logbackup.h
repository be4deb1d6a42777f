// The backup of the observing log into "<root>/noctivue backup <date>/logs"
// (entry records, miscellaneous notes, facet notes and the registry; the
// derived files are left out) and its restore, which rebuilds every derived
// file by adding the entries again, as one change of the user database: a
// failed step or a crash leaves the live log as it was.
#pragma once

// Copies the log into the backup: 1 done; 2 when the backup exists already
// (nothing written); 0 for a refused date text (empty, or holding '/' or
// '\'), a folder that cannot be made or a file that cannot be copied (no
// backup is left, so a retry makes it afresh).
int BackupLogStore(const char* root, const char* dateText);

// Restores the log from the backup, as one change inside a write batch. 1
// restored; -100 when the backup does not exist or the date text is refused
// (a line is appended to "debug.txt"); -101 when the live log cannot be kept
// in the change's journal, or the change cannot be made durable at its end;
// -104, -105 when the files of the class folders and "misc" or of the facet
// folders cannot be cleared, -500, -501, -502 when a backed-up entry cannot
// be opened, read or added, -600, -601, -602 the same for a miscellaneous
// note, -700 when a facet note or the registry cannot be copied: the live log
// is then as it was; -1 when it cannot be put back at once (the journal
// stays, and the next start puts it back). A crash during the restore ends,
// at the next start, as the live log before it. The backup is only read, and
// a save area "tmp/log" that an earlier release left is not touched.
int RestoreLogStore(const char* root, const char* dateText);

// Deletes the save area "tmp/log" (which earlier releases made) with
// everything below it: 1 when it is gone, 0 otherwise.
int ClearLogRestoreTemp();
