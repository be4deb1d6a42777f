// The working folder's lock: one program at a time works in a working folder,
// whatever its runtime folder, and a journal in it is rolled back only by the
// program that holds the lock (never under a change that another program has
// open). The lock is a write lock on the lock file "ferrimo.lock" in the
// folder, made when it is missing, never truncated, and never opened through
// a link; holding it needs the right to write that file, and the file is
// made readable by its owner alone (and set so again at each of the owner's
// opens), so a user who can only read the folder keeps nobody out. Anything
// else at its name (a link, a folder, a FIFO, another user's file) is
// refused and named. A process holds it once, however
// many of its parts hold it (the program for its whole run, a change for as
// long as its journal may be there, a recovery while it runs): it goes when
// the last of them lets go. A forked process holds none of its parent's.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kStoreFolderLockPath[] = "ferrimo.lock";

enum StoreFolderLockResult {
    kStoreFolderLockTaken = 1,         // this process holds it (taken now, or already)
    kStoreFolderLockInUse = 0,         // another program holds it
    kStoreFolderLockUnavailable = -1,  // the lock file cannot be made or opened for writing
};

// One part's hold on the lock of a working folder; let go by its destructor.
class StoreFolderLock {
public:
    StoreFolderLock() = default;
    ~StoreFolderLock() { Release(); }
    StoreFolderLock(const StoreFolderLock&) = delete;
    StoreFolderLock& operator=(const StoreFolderLock&) = delete;

    // The one way to the lock: holds the lock of the current working folder
    // (a hold on another folder is let go first; one on this folder stays as
    // it is). kStoreFolderLockTaken, or another result with Problem() saying
    // why ("another program of this user or of another user holds its lock
    // file ferrimo.lock", "its lock file ferrimo.lock is a link", "its lock
    // file ferrimo.lock cannot be made or opened for writing (Permission
    // denied)"). The lock file's mode is set to 0600 again at every open.
    int Take();
    // Lets go of this hold (nothing when none is held).
    void Release();
    bool Held() const { return held_; }
    const std::string& Problem() const { return problem_; }
    // What the user can do about a lock file that is not a plain file of
    // theirs (a link, a folder, a FIFO, another user's file: "Move
    // "ferrimo.lock" out of the folder (...)") or about a lock that another
    // program holds ("Close the other program ..."), or "" for any other
    // problem.
    const std::string& Remedy() const { return remedy_; }

private:
    bool held_ = false;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    uint64_t serial_ = 0;
    std::string problem_;
    std::string remedy_;
};
