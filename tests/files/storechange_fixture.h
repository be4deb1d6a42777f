// The fixture and the stores of the tests of the change layer, of its
// recovery and of its journal's reader.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test::change {

namespace fs = std::filesystem;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::StoreTest;
using ferrimo::test::WriteFileBytes;

class StoreChangeTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        StoreChangeForgetFolder();
    }
};

// Every file and folder of the working folder but the program's log, as one
// text.
inline std::string TreeOf(const fs::path& root) {
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto& item = *it;
        const std::string path = item.path().lexically_relative(root).generic_string();
        if (path == kStoreRecoveredFolder) it.disable_recursion_pending();
        if (path == kStoreProgramLogPath || path == kStoreFolderLockPath || path == kStoreFolderIdPath ||
            path == kStoreRecoveredFolder)
            continue;
        items[path] = item.is_directory() ? "<folder>" : ReadFileBytes(item.path());
    }
    std::string text;
    for (const auto& [path, bytes] : items) text += path + "\n" + bytes + "\n";
    return text;
}

inline std::string Tree() { return TreeOf("."); }

inline std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

// The store of the multi-file change: a file larger than the part kept
// whole, a small one, one that is replaced, a folder with a file that goes.
inline void Store() {
    fs::create_directories("user/old");
    WriteFileBytes("user/big.bin", Pattern(100000, 'a'));
    WriteFileBytes("user/small.bin", "0123456789");
    WriteFileBytes("user/whole.bin", "the old whole file");
    WriteFileBytes("user/old/x.bin", "x in the old folder");
}

// One change of every kind: overwrites in and beyond the first 4 KiB of the
// big file and an append to it, a cut of the small one, a replacement, a new
// folder with a new file, a file and its folder removed.
inline int ChangeEverything() {
    StoreChange change;
    if (!change.Begun()) return 0;
    {
        StoreStream big = StoreOpen("user/big.bin", "r+b");
        if (!big || !StoreWriteAt(big.get(), 0, "HEAD", 4) || !StoreWriteAt(big.get(), 90000, "deep", 4) ||
            !StoreAppendWithUndo(big.get(), "tail", 4))
            return 0;
        StoreStream small = StoreOpen("user/small.bin", "r+b");
        if (!small || !StoreTruncate(small.get(), 4) || !StoreWriteAt(small.get(), 2, "ab", 2)) return 0;
    }
    if (!StoreReplaceWith("user/whole.bin", "new", 3)) return 0;
    if (!StoreMakeFolder("user/new") || !StoreReplaceWith("user/new/n.bin", "n", 1)) return 0;
    if (!StoreRemove("user/old/x.bin") || !StoreRemoveFolder("user/old")) return 0;
    return change.Commit();
}

// The working folder emptied and its store written anew, then its change
// crashed at call at (by default during the commit's syncs, when the journal
// is whole), as the next start finds it. The result is the change's.
inline int CrashedChange(void (*setup)() = Store, int (*change)() = ChangeEverything, long at = 30) {
    for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
    setup();
    StoreChangeForgetFolder();
    StoreFaultReset();
    StoreFaultArm(at, kStoreFaultCrash, 0);
    const int result = change();
    StoreFaultReset();
    StoreChangeForgetFolder();
    return result;
}

// A folder a batch fills with new files, as the log import fills a class's
// folder: two files there before, one renamed to a new name and made anew
// under its old one, the other replaced, new files made by replacement and
// one made under a name of the caller's own.
inline void Filled() {
    fs::create_directories("user/many/sub");
    WriteFileBytes("user/many/kept.bin", "kept");
    WriteFileBytes("user/many/renamed.bin", "renamed");
}

inline int FillAFolderInABatch() {
    if (!StoreBeginBatch()) return 0;
    int ok = 0;
    {
        StoreChange change;
        ok = change.Begun();
        for (int i = 0; ok && i < 5; ++i)
            ok = StoreReplaceWith(("user/many/n" + std::to_string(i) + ".bin").c_str(), "n", 1);
        ok = ok && StoreRename("user/many/renamed.bin", "user/many/moved.bin") &&
             StoreReplaceWith("user/many/renamed.bin", "again", 5) && StoreReplaceWith("user/many/kept.bin", "k2", 2) &&
             StoreChangeKeepAsSpelled("user/many/own.bin");
        StoreStream own(ok ? StoreOpenAsSpelled("user/many/own.bin", "w+b") : nullptr);
        ok = ok && own && StoreWriteHere(own.get(), "own", 3);
        own.reset();
        ok = ok && change.Commit();
    }
    return StoreEndBatch() && ok ? 1 : 0;
}

}  // namespace ferrimo::test::change
