// The backup of the four user-extensible catalogs (supplemental stars and
// deep-sky objects, user minor planets and comets) into the "supp" folder of
// a dated backup, and its restore, which keeps the live files in "tmp/supp"
// until the backup is in place.
#pragma once

// Copies "user/stellar.bin", "user/mp.bin", "user/comet.bin" and
// "user/uds.bin" into "<base>/noctivue backup <date>/supp" (a missing or
// empty store counts as copied; index files are not copied). The folder
// appears only when all four are in. 2 when that backup exists already
// (nothing copied), 1 done, 0 failure (no "supp" is left) or a date text that
// is empty or holds '/' or '\'.
int BackupSupplementalStores(const char* base, const char* date);

// Puts the backup's four stores in place after keeping the live ones in
// "tmp/supp" (an older "tmp/supp" is moved aside to "tmp/supp.N") and
// deleting the seven index files; a store missing or empty in the backup is
// removed. 1 restored; 0 when the backup is missing, the date is refused, the
// live files cannot be kept ("user" untouched), or putting the backup in
// place failed and the saved files were put back ("tmp/supp" stays only when
// even that failed).
int RestoreSupplementalStores(const char* base, const char* date);

// Deletes the folder "tmp/supp" with its files.
void ClearSupplementalTemp();
