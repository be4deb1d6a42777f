// The contract that every counted store keeps, run over each of them: the open
// creates only a missing file, an append is refused at the top of the count,
// backup and restore copy the counted records whole or not at all, and a
// failure at any write leaves the store as it was. A new counted store gets
// these tests by adding a row to Rows().
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "stores/locations.h"
#include "stores/observers.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/store_samples.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

// One operation of a store alone, run on the open store of samples 0 to 2.
struct ExtraOperation {
    std::string name;
    std::function<int(FILE*)> run;
    bool crashSafe;
};

struct CountedRow {
    const char* name;
    const CountedStore* store;
    StoreStream (*open)(uint16_t* count);
    int (*backup)();
    int (*restore)();
    int (*remove)(FILE* file, int16_t index);
    // Writes a store file holding count and the given samples (0 to 3).
    std::function<bool(const std::string& path, int16_t count, const std::vector<int>& samples)> write;
    // Appends sample i to the open store.
    std::function<int(FILE*, int i)> append;
    std::vector<ExtraOperation> extra;
};

const std::vector<LocationFixture>& Sites() {
    static const std::vector<LocationFixture> sites = {Site("Home", 1.815, 0.7, 3), Site("Dark Site", 1.9, 0.6, 1),
                                                       Site("Club Field", 1.7, 0.65, 0), Site("New", 1, 1, 0)};
    return sites;
}

LocationStoreEntry SiteEntry(int i) {
    LocationStoreEntry e;
    std::memcpy(&e, LocationEntryBytes(Sites()[i]).data(), sizeof e);
    return e;
}

const std::vector<ObserverFixture>& Observers() {
    static const std::vector<ObserverFixture> observers = {
        {"MaRia", 35, 6.5, 0.5}, {"Tom", 60, 5.2, 1.0}, {"Lee", 22, 7.0, 0.25}, {"New", 1, 2, 0}};
    return observers;
}

ObserverRecord ObserverOf(int i) {
    ObserverRecord r;
    std::memcpy(&r, ObserverRecordBytes(Observers()[i]).data(), sizeof r);
    return r;
}

template <class Fixture>
std::vector<Fixture> Pick(const std::vector<Fixture>& all, const std::vector<int>& samples) {
    std::vector<Fixture> picked;
    for (int i : samples) picked.push_back(all[i]);
    return picked;
}

const std::vector<CountedRow>& Rows() {
    static const std::vector<CountedRow> rows = {
        {"locations",
         &kLocationStore,
         OpenLocationStore,
         BackupLocationStore,
         RestoreLocationStore,
         DeleteLocation,
         [](const std::string& path, int16_t count, const std::vector<int>& samples) {
             return WriteLocationStoreFile(path, count, Pick(Sites(), samples));
         },
         [](FILE* f, int i) {
             LocationStoreEntry e = SiteEntry(i);
             return AppendLocation(f, &e.record, &e.extra);
         },
         {{"replace",
           [](FILE* f) {
               LocationStoreEntry e = SiteEntry(3);
               DstRule rule = e.record.dst;
               return ReplaceLocation(f, 1, &e.record, &e.extra, &rule);
           },
           false}}},
        {"observers",
         &kObserverStore,
         OpenObserverStore,
         BackupObserverStore,
         RestoreObserverStore,
         DeleteObserver,
         [](const std::string& path, int16_t count, const std::vector<int>& samples) {
             return WriteObserverStoreFile(path, count, Pick(Observers(), samples));
         },
         [](FILE* f, int i) {
             ObserverRecord r = ObserverOf(i);
             return AppendObserver(f, &r);
         },
         {{"write",
           [](FILE* f) {
               ObserverRecord r = ObserverOf(3);
               return WriteObserver(f, 2, &r);
           },
           false}}},
    };
    return rows;
}

class CountedStoreContract : public UserStoreTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    const CountedRow& row() const { return Rows()[GetParam()]; }
    const CountedStore& store() const { return *row().store; }
    // The bytes of a store file holding count and the samples.
    std::string FileOf(int16_t count, const std::vector<int>& samples) const {
        EXPECT_TRUE(row().write("expected.bin", count, samples));
        return ReadFileBytes("expected.bin");
    }
    // Runs op on the open store and closes it; 0 when the open fails.
    int WithStore(const std::function<int(FILE*)>& op) const { return WithOpenStore(row().open, op); }
};

TEST_P(CountedStoreContract, OpenCreatesOnlyAMissingStore) {
    uint16_t count = 9;
    StoreStream f = row().open(&count);
    ASSERT_NE(f.get(), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::ftell(f.get()), store().countOffset + 2);
    f.reset();
    EXPECT_EQ(ReadFileBytes(store().path), std::string(store().headerSize, '\0'));

    struct Case {
        const char* name;
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"shorter than its count", [this] { WriteFileBytes(store().path, "\x01"); }},
        {"a folder in its place", [this] { fs::create_directory(store().path); }},
    };
    if (store().signedCount) {
        cases.push_back({"negative count", [this] { row().write(store().path, -1, {1}); }});
        cases.push_back({"negative count, no records", [this] { row().write(store().path, -3, {}); }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store().path);
        c.make();
        const std::string before = WholeFileState(store().path);
        count = 9;
        EXPECT_EQ(row().open(&count), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(WholeFileState(store().path), before);
    }

    // Without the "user" folder the creation fails and leaves nothing behind.
    fs::remove_all("user");
    EXPECT_EQ(row().open(&count), nullptr);
    EXPECT_FALSE(fs::exists("user"));
    EXPECT_EQ(row().open(nullptr), nullptr);
}

TEST_P(CountedStoreContract, AppendIsRefusedAtTheTopOfTheCount) {
    ASSERT_TRUE(row().write(store().path, static_cast<int16_t>(store().maxCount), {1}));
    const std::string before = ReadFileBytes(store().path);
    EXPECT_EQ(WithStore([this](FILE* f) { return row().append(f, 2); }), 0);
    EXPECT_EQ(ReadFileBytes(store().path), before);
    EXPECT_EQ(before, FileOf(static_cast<int16_t>(store().maxCount), {1}));
}

TEST_P(CountedStoreContract, BackupAndRestoreCopyTheCountedRecords) {
    ASSERT_TRUE(row().write(store().path, 2, {0, 1, 2}));
    EXPECT_EQ(row().restore(), 0);  // no backup yet: the store is untouched
    EXPECT_EQ(ReadFileBytes(store().path), FileOf(2, {0, 1, 2}));

    ASSERT_EQ(row().backup(), 1);
    EXPECT_EQ(ReadFileBytes(store().backupPath), FileOf(2, {0, 1}));

    ASSERT_TRUE(row().write(store().path, 1, {2}));
    ASSERT_EQ(row().restore(), 1);
    EXPECT_EQ(ReadFileBytes(store().path), FileOf(2, {0, 1}));

    // A backup that is shorter than its count, or holds a negative count,
    // restores nothing.
    std::vector<int16_t> refused = {3};
    if (store().signedCount) refused.push_back(-2);
    for (int16_t count : refused) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(row().write(store().backupPath, count, {2}));
        EXPECT_EQ(row().restore(), 0);
        EXPECT_EQ(ReadFileBytes(store().path), FileOf(2, {0, 1}));
    }
    // A store that is shorter than its count backs up nothing.
    ASSERT_TRUE(row().write(store().backupPath, 1, {2}));
    ASSERT_TRUE(row().write(store().path, 4, {0}));
    EXPECT_EQ(row().backup(), 0);
    EXPECT_EQ(ReadFileBytes(store().backupPath), FileOf(1, {2}));
}

TEST_P(CountedStoreContract, FailuresLeaveTheStoreAsItWas) {
    const CountedRow* r = &row();
    const CountedStore* s = r->store;
    auto three = [r, s] {
        fs::create_directory("user");
        r->write(s->path, 3, {0, 1, 2});
        r->write(s->backupPath, 1, {2});
    };
    auto counted = [s] {
        return CountedState(s->path, s->headerSize, static_cast<std::size_t>(s->countOffset), s->signedCount,
                            s->recordSize);
    };
    auto op = [r](std::function<int(FILE*)> f) { return [r, f] { return WithOpenStore(r->open, f); }; };
    std::vector<StoreOpCase> cases = {
        {"create", [] { fs::create_directory("user"); }, op([](FILE*) { return 1; }),
         [s] { return WholeFileState(s->path); }, true},
        {"append", three, op([r](FILE* f) { return r->append(f, 3); }), counted, true},
        {"delete first", three, op([r](FILE* f) { return r->remove(f, 0); }), counted, false},
        {"backup", three, r->backup, [s] { return WholeFileState(s->backupPath); }, true},
        {"restore", three, r->restore, [s] { return WholeFileState(s->path); }, true},
    };
    for (const ExtraOperation& extra : r->extra)
        cases.push_back({extra.name, three, op(extra.run), counted, extra.crashSafe});
    RunFaultTable(cases);
}

INSTANTIATE_TEST_SUITE_P(Stores, CountedStoreContract, ::testing::Range<std::size_t>(0, Rows().size()),
                         [](const auto& info) { return std::string(Rows()[info.param].name); });

}  // namespace
