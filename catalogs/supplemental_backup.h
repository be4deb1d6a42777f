// The backup of the four user-extensible catalogs (supplemental stars and
// deep-sky objects, user minor planets and comets) into the "supp" folder of
// a dated backup, and its restore, one change of the user database.
#pragma once

// Copies "user/stellar.bin", "user/mp.bin", "user/comet.bin" and
// "user/uds.bin" into "<base>/noctivue backup <date>/supp" (a missing or
// empty store counts as copied; index files are not copied). The folder
// appears only when all four are in. 2 when that backup exists already
// (nothing copied), 1 done, 0 failure (no "supp" is left) or a date text that
// is empty or holds '/' or '\'.
int BackupSupplementalStores(const char* base, const char* date);

// Puts the backup's four stores in place after deleting the seven index
// files, as one change (RunRestoreChange); a store missing or empty in the
// backup is removed. 1 restored; 0 when the backup is missing, the date is
// refused, or a step failed: the stores and their indexes are then as they
// were (after a crash, from the next start on; when they could not be put back
// at once, the change's journal stays for the next start). The backup is only
// read, and "tmp" is not touched.
int RestoreSupplementalStores(const char* base, const char* date);

// Deletes the folder "tmp/supp" (where the restores of earlier releases kept
// the live files) with its files.
void ClearSupplementalTemp();
