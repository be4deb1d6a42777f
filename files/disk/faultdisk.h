// The fault disk, for the tests: a disk put in front of the one in use
// (files/disk/disk.h) that counts the write-side calls, makes the armed one
// fail as after an I/O error, a full disk or a crash, and keeps what the
// power-loss and crash-state models (files/disk/powerloss.h) need, then
// calls the disk underneath. Any call below puts it in front, once; it then
// stays there (unarmed, it only counts).
#pragma once

#include <cstddef>
#include <cstdint>

// Write-side calls are: open for writing or update, write (with its flush),
// cut, sync (of a file or a folder), close, rename, remove, and make or remove
// a folder. Each one is counted; an armed fault makes the k-th call (1-based,
// counted from the last reset) fail. A failing write puts only its first
// `partialBytes` bytes into the file.

enum StoreFaultMode {
    kStoreFaultSingle = 1,  // only the k-th call fails; later calls work
    kStoreFaultCrash = 2,   // the k-th call and every later one fail and write nothing
    // A crash that also loses what the disk was not sure to hold: when the
    // k-th call comes, every file of the working folder goes back to its
    // bytes at its last sync and every folder to its names at its last sync
    // (what was there when the fault was armed counts as synced); then, as
    // in a crash, that call and every later one fail.
    kStoreFaultPowerLoss = 3,
    // A full disk: from the k-th call on, every write and every creation of
    // a file or folder fails (the first one with its partial bytes), while
    // cuts, removals, renames, syncs and closes still work.
    kStoreFaultWritesFail = 4,
    // A power loss that leaves one of the states a POSIX disk may show
    // (files/disk/powerloss.h): every write, cut, creation, removal and rename
    // since the last sync that bounds it survives or not, each on its own
    // (a file's pages each as after some of its writes), drawn from the seed
    // of StoreFaultSetCrashSeed; then, as in a crash, that call and every
    // later one fail.
    kStoreFaultCrashState = 5,
};
// The seed from which the next armed kStoreFaultCrashState draws its state.
void StoreFaultSetCrashSeed(uint64_t seed);

// Clears the armed fault and the call counter.
void StoreFaultReset();
// Arms a fault at the k-th write-side call from now on the counter (k >= 1).
void StoreFaultArm(long k, int mode, std::size_t partialBytes);
// Number of write-side calls made since the last reset.
long StoreFaultCalls();
// Number of those calls that were syncs of a file or a folder to the disk
// (they cost far more than the others).
long StoreFaultSyncs();
// 1 when the armed fault has fired.
int StoreFaultFired();

// The side of reading, which no write-side count above includes: a look at
// a name (or a link's text), an open for reading or a read of a file's
// bytes, and a folder walk (with the open of the folder it walks).
enum StoreFaultReadKind : unsigned {
    kStoreFaultLooks = 1,
    kStoreFaultReads = 2,
    kStoreFaultWalks = 4,
};
// Arms the k-th read-side call of the kinds (a mask of StoreFaultReadKind),
// counted from now, to fail as after an I/O error (EIO); only that call
// fails. A walk fails half way: it hands the first half of the folder's
// names, then fails. StoreFaultReset disarms it.
void StoreFaultArmRead(long k, unsigned kinds);
// 1 when the armed read-side fault has fired.
int StoreFaultReadFired();
