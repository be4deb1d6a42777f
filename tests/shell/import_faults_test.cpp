// The demo import of each tab under the write layer's fault hook: for every
// write-side call k of a clean import, that call fails in each fault mode:
// alone (an I/O error), as a full disk from there on (every write and
// creation fails, cuts and removals work), or as a crash (every later call
// fails), whose failing write is torn in one row, and which in another also
// loses every write that was not synced (power loss). Then the next start's
// recovery runs (after a crash also in a copy of the crashed folder made
// with its journal, and with its disk under another device number, at a
// fixed subset of the calls), and a second run of the same tab: it must end without an
// error, with a user database equal to that of a clean import and no journal
// or temporary file left anywhere. A first run whose box has no error line
// must have lost nothing (after the recovery, in the crash modes); one
// whose box has it names the cause in "ferrimo.log". The differences a
// repeated run may leave are named where the database is compared. The
// Logs tab runs its scan, "Create New Entry" for each name it lists (through
// the tab's action, with the stores' writes of the dialogs) and its import.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "catalogs/supplemental.h"
#include "dialogs/instcharts.h"
#include "dialogs/instcontext.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logstore.h"
#include "shell/importlog/importlog.h"
#include "shell/importlog/importresult.h"
#include "shell/imports/import_instruments.h"
#include "shell/imports/import_lists.h"
#include "shell/imports/import_locations.h"
#include "shell/imports/import_logs.h"
#include "shell/listtab/listdlg.h"
#include "shell/logtab/logdlg.h"
#include "shell/winmain.h"
#include "stores/instruments.h"
#include "stores/observers.h"
#include "tests/fixtures/demo_catalogs.h"
#include "tests/fixtures/fault_table.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_demo.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

// The working folder of the demo before any import: the seed files with an
// instrument store and the demo's 1.x folder.
void WriteDemoFolders() {
    std::error_code ec;
    for (const char* name : {"user", "v1", "ferrimo.log"}) fs::remove_all(name, ec);
    Nv2SeedOptions seed;
    seed.userInstruments = true;
    ASSERT_TRUE(WriteNv2WorkFolder(".", seed));
    ASSERT_TRUE(WriteChartTemplates("."));
    ASSERT_TRUE(WriteDemoV1Folder("v1"));
}

// What one run of a tab showed: its box.
struct TabRun {
    int outcome = kImportIncomplete;
    std::string box;
};

// A tab of the list page: its core over the check bytes, and its box.
TabRun RunListTab(ListImportCore core, const std::vector<uint8_t>& checks, ImportResultFormat format) {
    ImportCounters counters;
    TabRun run;
    run.outcome = core(checks.data(), static_cast<int>(checks.size()), &counters);
    run.box = format(run.outcome, counters);
    return run;
}

TabRun RunLocations() { return RunListTab(ImportV1LocationsCore, std::vector<uint8_t>(4, 1), FormatImportResult); }
TabRun RunInstruments() { return RunListTab(ImportV1InstrumentsCore, std::vector<uint8_t>(3, 1), FormatImportResult); }
// Position 1 of the lists is a deleted list.
TabRun RunLists() { return RunListTab(ImportV1ObservingListsCore, {1, 0, 1}, FormatListImportResult); }

// What the binoculars dialog does to the stores when the demo's new
// binoculars are accepted as they are: at its opening the instrument store
// is opened and backed up, on OK the shown record is written back over the
// new one and the chart views are brought into step (the shipped template's
// chart for the new binoculars). Its failures are silent, as the dialog's
// are: the action sees them as failed write-side calls.
void BinocularsDialogOk(InstrumentRecord* binoculars) {
    uint32_t count = 0;
    StoreStream store = OpenOrCreateInstrumentStore(&count);
    if (!store) return;
    BackupInstrumentStore();
    const uint32_t index = count - 1;  // the new binoculars, appended last
    WriteInstrument(store.get(), binoculars, index);
    ChartSourceId = -1;  // InstDefaultDlg: the shipped charts
    auto buffer = std::make_unique<InstrumentRecord>();
    SyncChartsWithInstruments(store.get(), buffer.get(), static_cast<int32_t>(count));
}

// The Logs tab, opened afresh: its scan; "Create New Entry" for every name
// it lists, as the demo does (the observer, accepted in its dialog; the
// instrument as binoculars, accepted with the shipped charts), each through
// the tab's own action (one change of the stores, the error box when a
// store fails), with the stores' writes of the dialogs but not the dialogs
// themselves; then its import. A failed creation stops there with the error
// box, the row left for the next run, as the tab does.
TabRun RunLogs() {
    TabRun run;
    FreeLogNameMaps();
    V1LogScanNames names;
    if (!ScanV1LogsCore(&names)) {
        run.box = ScanErrorText();
        return run;
    }
    for (const std::string& name : names.observers) {
        ObserverRecord observer;
        const int resolved = RunResolveAction(nullptr, name, [&] {
            std::memset(&observer, 0, sizeof observer);
            InitObserver(&observer, name.c_str(), 40, 0.0, 0.5);
            return AddObserverToStore(&observer);
        });
        if (!resolved) {
            run.box = ScanErrorText();
            return run;
        }
        MapObserverName(&observer, name.c_str(), 0);
    }
    for (const std::string& name : names.instruments) {
        auto binoculars = std::make_unique<InstrumentRecord>();
        const int resolved = RunResolveAction(nullptr, name, [&] {
            if (!CreateDefaultBinoculars(binoculars.get(), name.c_str())) return 0;
            BinocularsDialogOk(binoculars.get());
            return 1;
        });
        if (!resolved) {
            run.box = ScanErrorText();
            return run;
        }
        MapInstrumentName(binoculars.get(), name.c_str());
    }
    EXPECT_EQ(MappedObserverCount(), names.observers.size());
    EXPECT_EQ(MappedInstrumentCount(), names.instruments.size());
    ImportCounters counters;
    run.outcome = ImportV1LogsCore(&counters);
    run.box = FormatLogImportResult(run.outcome, counters);
    return run;
}

struct TabRow {
    const char* name;
    // Why the row cannot pass yet, or null.
    const char* waitsFor;
    int parts;  // the tests its calls are shared among
    // What the tab finds before its import: the imports of the tabs before
    // it, done cleanly.
    std::function<void()> before;
    std::function<TabRun()> run;
};

const std::vector<TabRow>& Rows() {
    static const std::vector<TabRow> rows = {
        {"locations", nullptr, 1, [] {}, RunLocations},
        {"instruments", nullptr, 1, [] {}, RunInstruments},
        {"lists", nullptr, 1, [] {}, RunLists},
        {"logs", nullptr, 6,
         [] {
             RunLocations();
             RunInstruments();
             RunLists();
         },
         RunLogs},
    };
    return rows;
}

// ---- The user database, with the differences a repeated run may leave ----

// Every file below "user" by its path, with its bytes.
std::map<std::string, std::string> UserFiles() {
    std::map<std::string, std::string> files;
    if (!fs::exists("user")) return files;
    for (const auto& entry : fs::recursive_directory_iterator("user")) {
        const std::string name = entry.path().generic_string();
        files[name] = entry.is_directory() ? "<folder>" : ReadFileBytes(entry.path());
    }
    return files;
}

// A counted store whose records a repeated run appends in another order: its
// header and its records in sorted order. An entry that a failed run left
// out is appended by the next one after those that came after it.
std::string SortedRecords(const std::string& bytes, std::size_t header, std::size_t record) {
    if (bytes.size() < header) return bytes;
    std::vector<std::string> records;
    for (std::size_t at = header; at + record <= bytes.size(); at += record)
        records.push_back(bytes.substr(at, record));
    std::sort(records.begin(), records.end());
    std::string out = bytes.substr(0, header);
    for (const std::string& r : records) out += r;
    return out + "<tail " + std::to_string((bytes.size() - header) % record) + ">";
}

// The instrument store: each instrument takes the next identifier when it is
// appended, so a repeated run numbers them in its own order; the
// identifiers are compared as a set, the records without them.
std::string InstrumentsByName(const std::string& bytes) {
    constexpr std::size_t kHeader = 4;
    const std::size_t size = sizeof(InstrumentRecord);
    std::string masked = bytes;
    std::vector<uint16_t> ids;
    for (std::size_t at = kHeader; at + size <= masked.size(); at += size) {
        ids.push_back(GetU16(masked, at));
        masked[at] = masked[at + 1] = 0;
    }
    std::sort(ids.begin(), ids.end());
    std::string out = SortedRecords(masked, kHeader, size) + "<ids";
    for (uint16_t id : ids) out += " " + std::to_string(id);
    return out + ">";
}

// The log store after a run that added an entry the first run had left
// out: that entry has a later serial than in a clean import. Every serial is
// replaced by the rank of its record among the records of its class folder
// (the records themselves do not hold their serial): the record files are
// named by that rank, the summaries in the objects' ".pix" files carry it and
// are sorted, "pid.bin" keeps its next serial and count with its object keys
// sorted; in the facet indexes the serial of "the entry that last added the
// object" depends on the order of the adds and is left out.
void CanonicalLogStore(std::map<std::string, std::string>* files) {
    constexpr std::size_t kSummary = sizeof(LogObjectEntry);
    constexpr std::size_t kIndexEntry = 12;
    const std::string root = "user/log/";
    // Per class folder: the serial of each record file and its rank.
    std::map<std::string, std::map<uint32_t, uint32_t>> ranks;
    std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> records;  // folder -> (bytes, serial)
    for (const auto& [name, bytes] : *files) {
        if (name.rfind(root, 0) != 0) continue;
        const std::string rest = name.substr(root.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos) continue;
        const std::string file = rest.substr(slash + 1);
        if (file.size() == 12 && file.substr(8) == ".bin" && file.find_first_not_of("0123456789") == 8)
            records[rest.substr(0, slash)].push_back({bytes, static_cast<uint32_t>(std::stoul(file.substr(0, 8)))});
    }
    for (auto& [folder, list] : records) {
        std::sort(list.begin(), list.end());
        for (std::size_t i = 0; i < list.size(); ++i) ranks[folder][list[i].second] = static_cast<uint32_t>(i);
    }
    std::map<std::string, std::string> out;
    for (const auto& [name, bytes] : *files) {
        if (name.rfind(root, 0) != 0) {
            out[name] = bytes;
            continue;
        }
        const std::string rest = name.substr(root.size());
        const std::size_t slash = rest.find('/');
        const std::string folder = slash == std::string::npos ? "" : rest.substr(0, slash);
        const std::string file = slash == std::string::npos ? rest : rest.substr(slash + 1);
        const auto rank = ranks.find(folder);
        if (file.size() == 12 && file.substr(8) == ".bin" && file.find_first_not_of("0123456789") == 8 &&
            rank != ranks.end()) {
            out[root + folder + "/record " + std::to_string(rank->second.at(std::stoul(file.substr(0, 8))))] = bytes;
        } else if (file.size() > 4 && file.substr(file.size() - 4) == ".pix" && bytes.size() >= 4) {
            std::vector<std::string> summaries;
            for (std::size_t at = 4; at + kSummary <= bytes.size(); at += kSummary) {
                std::string summary = bytes.substr(at, kSummary);
                const uint32_t serial = GetU32(summary, 0);
                uint32_t canonical = 0xFFFFFFFFu;
                if (rank != ranks.end() && rank->second.count(serial)) canonical = rank->second.at(serial);
                for (int b = 0; b < 4; ++b) summary[b] = static_cast<char>((canonical >> (8 * b)) & 0xFF);
                summaries.push_back(summary);
            }
            std::sort(summaries.begin(), summaries.end());
            std::string canonical = bytes.substr(0, 4);
            for (const std::string& summary : summaries) canonical += summary;
            out[name] = canonical + "<tail " + std::to_string((bytes.size() - 4) % kSummary) + ">";
        } else if (file == "pid.bin" && bytes.size() >= 8) {
            out[name] = SortedRecords(bytes, 8, 4);
        } else if (file.size() > 4 && file.substr(file.size() - 4) == ".idx" && bytes.size() >= 4) {
            std::string masked = bytes;
            for (std::size_t at = 4; at + kIndexEntry <= masked.size(); at += kIndexEntry)
                for (std::size_t b = 8; b < 12; ++b) masked[at + b] = 0;
            out[name] = masked;
        } else {
            out[name] = bytes;
        }
    }
    *files = std::move(out);
}

// The user database as the table compares it.
// The user stars and deep-sky objects: a look-up of a name (the list
// import's user stars) makes their store, empty, when it is missing; a
// look-up whose making failed finds no object there either. So an empty
// store and its indexes count as no store.
void DropEmptySupplementalStores(std::map<std::string, std::string>* files) {
    for (const FixedStoreLayout* layout : {&kSupplementalStarLayout, &kSupplementalDeepSkyLayout}) {
        const auto store = files->find(layout->dataPath);
        if (store == files->end()) continue;
        const std::string& bytes = store->second;
        const bool empty = bytes.size() >= layout->countSize &&
                           (layout->countSize == 2 ? GetU16(bytes, 0) == 0 : GetU32(bytes, 0) == 0);
        if (!empty) continue;
        for (const char* path : {layout->dataPath, layout->nameIndexPath, layout->idIndexPath, layout->numberIndexPath})
            if (path) files->erase(path);
    }
}

// An empty folder is one that a reader makes when it is missing (the
// horizon profiles' for one): it counts as no folder.
void DropEmptyFolders(std::map<std::string, std::string>* files) {
    for (auto it = files->begin(); it != files->end();) {
        const auto next = std::next(it);
        const bool empty = next == files->end() || next->first.rfind(it->first + "/", 0) != 0;
        it = it->second == "<folder>" && empty ? files->erase(it) : next;
    }
}

std::map<std::string, std::string> Compared() {
    std::map<std::string, std::string> files = UserFiles();
    DropEmptySupplementalStores(&files);
    DropEmptyFolders(&files);
    for (auto& [name, bytes] : files) {
        if (name == "user/loc.bin") bytes = SortedRecords(bytes, 2, 135);
        if (name == "user/instr.bin") bytes = InstrumentsByName(bytes);
    }
    CanonicalLogStore(&files);
    return files;
}

// The derived indexes of the user object stores: rebuilt from their store
// at its next open when missing (a failed write may leave one out, a run
// that never opened the store may not have made it), so only one present on
// both sides is compared.
bool IsDerivedIndex(const std::string& name) {
    for (const FixedStoreLayout* layout : {&kSupplementalStarLayout, &kSupplementalDeepSkyLayout,
                                           &kSupplementalCometLayout, &kSupplementalMinorPlanetLayout})
        for (const char* index : {layout->nameIndexPath, layout->idIndexPath, layout->numberIndexPath})
            if (index && name == index) return true;
    return false;
}

void ExpectSameDatabase(const std::map<std::string, std::string>& want) {
    const auto got = Compared();
    for (const auto& [name, bytes] : want) {
        auto it = got.find(name);
        if (it == got.end()) {
            if (!IsDerivedIndex(name)) ADD_FAILURE() << name << " is missing";
        } else if (it->second != bytes) {
            std::string detail;
            if (std::getenv("FAULT_DETAIL")) {
                for (std::size_t i = 0; i < std::max(bytes.size(), it->second.size()); ++i)
                    if (i >= bytes.size() || i >= it->second.size() || bytes[i] != it->second[i]) {
                        detail = " at byte " + std::to_string(i) + " sizes " + std::to_string(bytes.size()) + "/" +
                                 std::to_string(it->second.size());
                        break;
                    }
            }
            ADD_FAILURE() << name << " differs from a clean import's" << detail;
        }
    }
    for (const auto& entry : got)
        if (!want.count(entry.first) && !IsDerivedIndex(entry.first))
            ADD_FAILURE() << entry.first << " is not in a clean import";
}

// ---- The table ----

// One test: a tab, a fault mode, and its share of the calls (the long log
// import runs as parts of its own, side by side).
struct FaultRow {
    std::string tab;
    int mode;
    std::size_t partial;  // the bytes the failing write still puts into its file
    const char* modeName;
    int part = 0;
    int parts = 1;
    // Where the next start finds the crashed folder (NextStartIn); in a copy
    // or on another device only some calls are tried (CrashedFolderTriedAt).
    CrashedFolder where = CrashedFolder::kInPlace;
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.tab << " " << row.modeName << " " << CrashedFolderName(row.where) << " part " << row.part + 1 << "/"
         << row.parts;
}

std::string FaultRowName(const ::testing::TestParamInfo<FaultRow>& info) {
    std::string name = info.param.tab + "_" + info.param.modeName;
    if (info.param.where != CrashedFolder::kInPlace) name += "_" + CrashedFolderName(info.param.where);
    if (info.param.parts > 1) name += "_part" + std::to_string(info.param.part + 1);
    return name;
}

bool IsCrash(int mode) {
    return mode == kStoreFaultCrash || mode == kStoreFaultPowerLoss || mode == kStoreFaultCrashState;
}

std::vector<FaultRow> FaultRows() {
    // A failing write of the crash leaves nothing; the torn one its first
    // 3,000 bytes (a write within one disk sector is whole or not there).
    const struct {
        int mode;
        std::size_t partial;
        const char* name;
    } modes[] = {{kStoreFaultSingle, 3, "single"},        {kStoreFaultWritesFail, 3, "disk_full"},
                 {kStoreFaultCrash, 0, "crash"},          {kStoreFaultCrash, 3000, "torn"},
                 {kStoreFaultPowerLoss, 0, "power_loss"}, {kStoreFaultCrashState, 0, "crash_states"}};
    std::vector<FaultRow> rows;
    for (const TabRow& row : Rows())
        for (const auto& mode : modes)
            for (CrashedFolder where : {CrashedFolder::kInPlace, CrashedFolder::kCopied, CrashedFolder::kOtherDevice}) {
                // Only a crash leaves the folder for another start to find.
                if (where != CrashedFolder::kInPlace && !IsCrash(mode.mode)) continue;
                for (int part = 0; part < row.parts; ++part)
                    rows.push_back({row.name, mode.mode, mode.partial, mode.name, part, row.parts, where});
            }
    return rows;
}

class ImportFaults : public DemoCatalogs, public ::testing::WithParamInterface<FaultRow> {
protected:
    void SetUp() override {
        DemoCatalogs::SetUp();
        StoreFaultReset();
        SetV1Folder("v1");
        FreeLogNameMaps();
    }
    void TearDown() override {
        StoreFaultReset();
        FreeLogNameMaps();
        ResetImportLog();
        ResetShellState();
        DemoCatalogs::TearDown();
    }
    static const TabRow& Row(const std::string& name) {
        for (const TabRow& row : Rows())
            if (row.name == name) return row;
        return Rows().front();
    }
    // The demo folders, the tabs before this one imported, the log empty and
    // open. Made once; every later run starts from a copy of those files.
    void Prepare(const TabRow& row) {
        ResetImportLog();
        if (start_.empty()) {
            WriteDemoFolders();
            StoreFaultReset();
            row.before();
            for (const char* folder : {"user", "v1"})
                for (const auto& entry : fs::recursive_directory_iterator(folder))
                    start_[entry.path().generic_string()] = entry.is_directory()
                                                                ? std::nullopt
                                                                : std::optional(ReadFileBytes(entry.path()));
        } else {
            for (const char* name : {"user", "v1", kStoreJournalPath}) fs::remove_all(name);
            for (const char* folder : {"user", "v1"}) fs::create_directory(folder);
            for (const auto& [name, bytes] : start_) {
                if (!bytes)
                    fs::create_directories(name);
                else
                    ASSERT_TRUE(WriteFileBytes(name, *bytes));
            }
        }
        RestartImportLog();
        StoreFaultReset();
    }
    std::map<std::string, std::optional<std::string>> start_;  // path: bytes, none for a folder
};

// The next start: the library of a new run opens the working folder again
// and recovers it.
void NextStart() {
    RestartImportLog();
    StoreChangeForgetFolder();
    StoreRecover();
}

TEST_P(ImportFaults, AFailedWriteSaysSoAndTheNextRunImportsWhatIsMissing) {
    const TabRow& row = Row(GetParam().tab);
    const int mode = GetParam().mode;
    if (row.waitsFor && !std::getenv("FAULT_ALL")) GTEST_SKIP() << row.waitsFor;

    Prepare(row);
    TabRun clean;
    const FaultCallKinds kinds = NoteFaultCalls([&clean, &row] { clean = row.run(); });
    const long calls = StoreFaultCalls();
    ASSERT_TRUE(ImportEndedWell(clean.outcome, ImportCounters{})) << clean.box;
    ASSERT_EQ(ImportErrorPrefix(clean.outcome, ImportCounters{}), "");
    ASSERT_EQ(LeftoversInWorkFolder(), "");
    const auto want = Compared();
    ASSERT_GT(calls, 0);
    if (std::getenv("FAULT_DETAIL")) std::fprintf(stderr, "%ld write-side calls\n", calls);

    const long from = calls * GetParam().part / GetParam().parts + 1;
    const long to = calls * (GetParam().part + 1) / GetParam().parts;
    // A crash state drawn at each call (more with FERRIMO_CRASH_STATES set).
    const int samples = mode != kStoreFaultCrashState ? 1 : CrashStatesPerCall(1000);
    // A torn write where the crashing call is no write would repeat the
    // crash row's run at that call (PartialCanMatter).
    const bool crashRowRuns = mode == kStoreFaultCrash && GetParam().partial != 0;
    for (long k = from; k <= to; ++k)
        for (int sample = 0; sample < samples && CrashedFolderTriedAt(GetParam().where, k) &&
                             !(crashRowRuns && !PartialCanMatter(mode, kinds, k));
             ++sample) {
            const uint64_t seed = CrashStateSeed(k, sample);
            SCOPED_TRACE("write-side call " + std::to_string(k) + " of " + std::to_string(calls) +
                         (mode == kStoreFaultCrashState ? ", crash seed " + std::to_string(seed) : std::string()));
            Prepare(row);
            StoreFaultSetCrashSeed(seed);
            StoreFaultArm(k, mode, GetParam().partial);
            const TabRun first = row.run();
            const bool fired = StoreFaultFired() != 0;
            StoreFaultReset();
            if (!fired) continue;
            const std::string firstLog = ImportLogText();
            // The next start, with the folder where the crash left it, copied
            // with its journal, or on its disk under another device number.
            const NextStartIn start(GetParam().where);
            NextStart();
            // A power loss at the last call strikes the sync that makes the
            // removal of the import's last journal durable, after its commit
            // point: the box is never seen, and the disk may bring the journal
            // back, which rolls that change back. The next run imports it.
            const bool lostRemoval = IsCrash(mode) && mode != kStoreFaultCrash && k == calls;
            // A box without the error line: nothing was lost (a call that failed
            // where it would have failed anyway, an open of a file not there).
            if (first.box.rfind("An error occurred during import.", 0) != 0 && !lostRemoval) {
                ExpectSameDatabase(want);
            } else {
                // The log names the cause (while it could still be written).
                if (!IsCrash(mode)) {
                    EXPECT_NE(firstLog.find(mode == kStoreFaultWritesFail ? ": No space left on device\n"
                                                                          : ": Input/output error\n"),
                              std::string::npos)
                        << firstLog;
                }
                // The next run, after the start's recovery, imports what is
                // missing.
                const TabRun next = row.run();
                EXPECT_EQ(next.box.rfind("An error occurred", 0), std::string::npos) << next.box;
                ExpectSameDatabase(want);
            }
            EXPECT_EQ(LeftoversInWorkFolder(), "");
            if (HasFailure()) {
                ADD_FAILURE() << "first run's box: " << first.box;
                return;  // one call's report is enough to go on with
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Each, ImportFaults, ::testing::ValuesIn(FaultRows()), FaultRowName);

}  // namespace
