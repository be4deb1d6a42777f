// The journal of a multi-file change: ParseStoreJournal, then the recovery
// of the next start (StoreRecover) over a small store, which applies a
// journal it accepts and keeps a refused one aside.
// Input: the journal "ferrimo.jnl".
#include <string>
#include <string_view>

#include "files/fileutil.h"
#include "files/storechange.h"
#include "files/storefile.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

// The store a journal may name: a few files in two folders.
void PutStore() {
    PutFile("user/a.bin", "a0");
    PutFile("user/log/b.idx", std::string(40, 'b'));
    PutFile("user/log/c.idx", "c");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FreshWorkFolder();
    StoreFaultReset();
    StoreChangeForgetFolder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<StoreJournalStep> steps;
    std::string problem;
    ParseStoreJournal(bytes, &steps, &problem);
    PutStore();
    PutFile(kStoreJournalPath, bytes);
    StoreRecover();
    StoreChangeForgetFolder();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    // The journal of a change as it stands while the change is open.
    auto journalOf = [](const char* name, int (*op)()) {
        FreshWorkFolder();
        StoreChangeForgetFolder();
        PutStore();
        std::string journal;
        {
            StoreChange change;
            if (op()) {
                UniqueStoreFile file(StoreOpen(kStoreJournalPath, "rb"));
                if (file) StoreReadAll(file.get(), &journal);
            }
        }
        StoreChangeForgetFolder();
        return FuzzSeed{name, journal};
    };
    seeds.push_back(journalOf("replace", [] { return StoreReplaceWith("user/a.bin", "a1", 2); }));
    seeds.push_back(journalOf("blocks", []() -> int {
        UniqueStoreFile b(StoreOpen("user/log/b.idx", "r+b"));
        return b && StoreWriteAt(b.get(), 4, "xx", 2) && StoreTruncate(b.get(), 10) && StoreMakeFolder("user/new") &&
               StoreReplaceWith("user/new/n.bin", "n", 1) && StoreRemove("user/log/c.idx");
    }));
    seeds.push_back(journalOf("folders", []() -> int {
        return StoreMakeFolder("tmp") && StoreRename("user/log", "tmp/log") && StoreMakeFolder("user/log") &&
               DeleteDirectoryTree("tmp");
    }));
    return seeds;
}
