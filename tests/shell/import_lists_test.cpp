// The observing-list import's walk without windows: 1.x "obs.idx" and list
// files from the fixture writer into "user/lists", the user objects into the
// user stores, every file checked byte for byte against bytes laid out here
// at the documented offsets, with the lines of "ferrimo.log" and the counters.
#include "shell/imports/import_lists.h"
#include "shell/imports/import_objects.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "astro/photometry.h"
#include "controls/table.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "finder/common.h"
#include "finder/parse_designation.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/shell_dialogs.h"
#include "tests/fixtures/demo_catalogs.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/folder_state.h"
#include "tests/fixtures/list_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/program_run.h"
#include "tests/fixtures/scripted.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_demo.h"
#include "tools/writers/v1_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

constexpr char kDescription[] = "This observing list was imported from Noctivue 1.x";

V1ObjectFixture Object(uint8_t type, int32_t id, uint8_t flags = 0) { return V1ListObject(type, id, flags); }

V1ListFixture List(const std::string& name, std::vector<V1ObjectFixture> objects) {
    return V1List(name, std::move(objects));
}

// The record the import stores for an object: the defaults, the identifier,
// the type, its class mask and the 1.x flags byte.
ObjectRecordFixture Stored(uint32_t id, uint8_t type, uint32_t mask, uint8_t flags = 0) {
    ObjectRecordFixture r;
    r.id = id;
    r.type = type;
    r.classFlags = mask;
    r.listFlags = flags;
    return r;
}

ListSlotFixture Slot(const std::string& name, uint16_t count) { return ListSlotFixture{name, count, {0, 0}}; }

void ExpectListCounters(const ImportCounters& c, int imported, int total, int skipped, int objectsSkipped) {
    ExpectCounters(c, imported, total, skipped);
    EXPECT_EQ(c.objectsSkipped, objectsSkipped);
}

// Every file of the working folder's "user" tree with its bytes: what a run
// that imports nothing must leave as it was.
std::string UserTree() {
    std::string all;
    if (!fs::exists("user")) return "<no user>";
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator("user"))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) all += path + "\n" + ReadFileBytes(path) + "\n";
    return all;
}

// The comet store's record of a 1.x comet set under the store's identifier,
// laid out at the store's offsets.
std::string StoredComet(const V1CometFixture& v1, uint16_t id) {
    std::string b(130, '\0');
    PutU16(b, 0, v1.periodicNumber);
    PutU8(b, 2, static_cast<uint8_t>(v1.typeLetter));
    PutText(b, 3, 29, v1.name.substr(0, 28));
    PutText(b, 32, 10, v1.designation);
    PutU16(b, 49, id);
    PutF64(b, 51, v1.perihelionTime);
    PutF64(b, 59, v1.epoch);
    for (int i = 0; i < 7; ++i) PutF32(b, 67 + 4 * i, v1.elements[i]);
    PutU16(b, 95, static_cast<uint16_t>(v1.scaledParameter));
    PutText(b, 97, 33, v1.reference.substr(0, 10));
    return b;
}

// "user/comet.bin": u16 count, u16 last identifier, the records.
std::string CometStore(uint16_t lastId, const std::vector<std::string>& records) {
    std::string b;
    PutU16(b, 0, static_cast<uint16_t>(records.size()));
    PutU16(b, 2, lastId);
    for (const std::string& r : records) b += r;
    return b;
}

// "user/stellar.bin": u16 count, u32 last identifier, the 47-byte records.
std::string StarStore(uint32_t lastId, const std::vector<V1StarFixture>& stars) {
    std::string b;
    PutU16(b, 0, static_cast<uint16_t>(stars.size()));
    PutU32(b, 2, lastId);
    for (const V1StarFixture& star : stars) b += V1StarRecordBytes(star);
    return b;
}

// A 1.x minor-planet set as the store keeps it: under the store's
// identifier, with its brightest magnitude computed at q.
V1MinorPlanetFixture StoredPlanet(V1MinorPlanetFixture set, uint32_t id) {
    set.id = id;
    set.brightest = static_cast<float>(ComputeAsteroidMagnitude(set.q, std::fabs(set.q - 1.0), 0.0, set.h, set.g));
    return set;
}

V1StarFixture Star(uint32_t pid, const std::string& name) {
    V1StarFixture s;
    s.pid = pid;
    s.rightAscension = 409044504;
    s.declination = -102261126;
    s.magnitude = 950;
    s.name = name;
    return s;
}

V1CometFixture Comet(uint16_t id, const std::string& name, const std::string& designation, double epoch) {
    V1CometFixture c;
    c.id = id;
    c.typeLetter = 'C';
    c.name = name;
    c.designation = designation;
    c.perihelionTime = epoch + 0.0002;
    c.epoch = epoch;
    c.scaledParameter = 2000;
    c.reference = "MPEC 00-D1";
    return c;
}

V1MinorPlanetFixture Planet(uint32_t id, const std::string& name, double epoch) {
    V1MinorPlanetFixture m;
    m.id = id;
    m.name = name;
    m.epoch = epoch;
    m.perihelionTime = epoch - 0.003;
    m.source = "MPC";
    return m;
}

class ListImport : public ImportWalkTest {
protected:
    ListImport() : ImportWalkTest(ImportV1ObservingListsCore) {}
};

TEST_F(ListImport, CatalogObjectsKeepTheirTypeAndIdAndASecondRunAddsNothing) {
    const std::string fullName(33, 'L');  // fills its field: no NUL in the 1.x index
    const std::vector<V1ListFixture> lists = {
        List("Galaxies", {Object(6, 224), Object(0, 5), Object(10, 45, 1), Object(15, 3), Object(20, 4),
                          Object(5, 7416, 3), Object(2, 5, 0xA5), Object(19, 9)}),
        List(fullName, {Object(11, 104), Object(1, 17, 0x80), Object(9, -7)}),
    };
    V1FileOptions poisoned;
    poisoned.poison = true;
    ASSERT_TRUE(WriteV1ObservingLists("v1", lists, poisoned));
    ImportCounters counters;
    ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 2, 2, 0, 0);
    EXPECT_EQ(Log(), "");

    // Types 0 and 15 to 20 are gone without a trace (a type above 20 is no
    // kind of object: a damaged entry); every other object is there in its
    // 1.x order.
    const std::string index = ListIndexBytes({Slot("Galaxies", 4), Slot(fullName, 3)});
    const std::string first = ListFileBytes(
        {Stored(224, 6, 256), Stored(45, 10, 4096, 1), Stored(7416, 5, 16, 3), Stored(5, 2, 2, 0xA5)});
    // A catalog identifier is kept whatever its sign.
    const std::string second = ListFileBytes(
        {Stored(104, 11, 8192), Stored(17, 1, 1, 0x80), Stored(0xFFFFFFF9u, 9, 2048)});
    const std::string description = DescriptionBytes(kDescription);
    EXPECT_EQ(ReadFileBytes(kIndexFileName), index);
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), first);
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), second);
    EXPECT_EQ(ReadFileBytes(DescriptionFileName(0)), description);
    EXPECT_EQ(ReadFileBytes(DescriptionFileName(1)), description);
    // The worked sizes: a 55-byte description, a 44-byte header with its
    // byte 43 set, zero creation bytes in the slot.
    ASSERT_EQ(description.size(), 55u);
    EXPECT_EQ(GetU32(description, 0), 50u);
    ASSERT_EQ(first.size(), 44u + 4 * 224);
    EXPECT_EQ(first.substr(0, 44), std::string(43, '\0') + '\1');
    EXPECT_EQ(index.substr(2 + 50, 8), std::string(8, '\0'));

    ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 0, 2, 2, 0);
    EXPECT_EQ(Log(),
              "Observing List: Warning: observing list already exists (not imported) -> Galaxies\n"
              "Observing List: Warning: observing list already exists (not imported) -> " +
                  fullName + "\n");
    EXPECT_EQ(FormatListImportResult(1, counters), "Imported 0 of 2, 2 lists skipped, 0 objects skipped");
    EXPECT_EQ(ReadFileBytes(kIndexFileName), index);
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), first);
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), second);
}

TEST_F(ListImport, OnlyCheckedPositionsBelowTheCheckCountAreRead) {
    // Five entries, 1 and 4 deleted; their list files are there all the same.
    std::vector<V1ListFixture> lists;
    for (int p = 0; p < 5; ++p) {
        V1ListFixture l = List(std::string(1, static_cast<char>('A' + p)), {Object(6, 100 + p)});
        l.deleted = p == 1 || p == 4;
        l.writeFile = true;
        lists.push_back(l);
    }
    ASSERT_TRUE(WriteV1ObservingLists("v1", lists));
    ImportCounters counters;
    ASSERT_EQ(Run({1, 0, 1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 3, 3, 0, 0);
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("A", 1), Slot("C", 1), Slot("D", 1)}));
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), ListFileBytes({Stored(102, 6, 256)}));
    EXPECT_EQ(ReadFileBytes(ListFileName(2)), ListFileBytes({Stored(103, 6, 256)}));
    EXPECT_FALSE(fs::exists(ListFileName(3)));

    // The row of position 2 cleared.
    fs::remove_all("user/lists");
    ASSERT_EQ(Run({1, 0, 0, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 2, 2, 0, 0);
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("A", 1), Slot("D", 1)}));
    EXPECT_EQ(Log(), "");
}

TEST_F(ListImport, UserObjectsAreAddedToTheUserStoresWhoseIdentifiersNameThem) {
    const V1StarFixture nova = Star(5, "Nova Test");
    const V1CometFixture early = Comet(3, "Demo Comet", "C/2000 D1", 0.0010);
    const V1CometFixture late = Comet(3, "Demo Comet", "C/2000 D1", 0.0015);
    const V1CometFixture other = Comet(4, "Other Comet", "C/2001 X2", 0.0010);
    const V1MinorPlanetFixture first = Planet(2, "Ceres Test", 0.001);
    const V1MinorPlanetFixture second = Planet(2, "Ceres Test", 0.002);  // another epoch: another object
    const V1MinorPlanetFixture vesta = Planet(7, "Vesta Test", 0.001);
    ASSERT_TRUE(WriteV1Stars("v1", {Star(1, "Someone Else"), nova}));
    ASSERT_TRUE(WriteV1Comets("v1", {other, early, late}));
    ASSERT_TRUE(WriteV1MinorPlanets("v1", {first, second, vesta}));
    ASSERT_TRUE(
        WriteV1ObservingLists("v1", {List("Mine", {Object(12, 5, 1), Object(13, 3), Object(14, 2), Object(14, 7, 2)}),
                                     List("Again", {Object(14, 7), Object(13, 3)})}));
    ImportCounters counters;
    ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 2, 2, 0, 0);
    EXPECT_EQ(Log(), "");

    V1StarFixture stored = nova;
    stored.pid = 1;
    const std::string stars = StarStore(1, {stored});
    // Both sets of comet 3, the later epoch first, under the store's comet 1.
    const std::string comets = CometStore(1, {StoredComet(late, 1), StoredComet(early, 1)});
    // The two epochs of 1.x minor planet 2 are two objects; Vesta, met in
    // both lists, is one object with its set stored once.
    const std::string planets = MinorPlanetStoreBytes(
        3, {StoredPlanet(first, 1), StoredPlanet(second, 2), StoredPlanet(vesta, 3)});
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), stars);
    EXPECT_EQ(ReadFileBytes("user/comet.bin"), comets);
    EXPECT_EQ(ReadFileBytes("user/mp.bin"), planets);
    const std::string index = ListIndexBytes({Slot("Mine", 4), Slot("Again", 2)});
    const std::string mine = ListFileBytes(
        {Stored(1, 12, 16, 1), Stored(1, 13, 4), Stored(2, 14, 8), Stored(3, 14, 8, 2)});
    const std::string again = ListFileBytes({Stored(3, 14, 8), Stored(1, 13, 4)});
    EXPECT_EQ(ReadFileBytes(kIndexFileName), index);
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), mine);
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), again);

    // Again: nothing new anywhere.
    ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 0, 2, 2, 0);
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), stars);
    EXPECT_EQ(ReadFileBytes("user/comet.bin"), comets);
    EXPECT_EQ(ReadFileBytes("user/mp.bin"), planets);
    EXPECT_EQ(ReadFileBytes(kIndexFileName), index);
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), mine);
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), again);
}

TEST_F(ListImport, AListWhoseNameIsStoredAddsNothingNotEvenItsUserObjects) {
    ASSERT_TRUE(WriteV1Stars("v1", {Star(5, "Nova Test")}));
    ASSERT_TRUE(WriteV1Comets("v1", {Comet(3, "Demo Comet", "C/2000 D1", 0.001)}));
    ASSERT_TRUE(WriteV1MinorPlanets("v1", {Planet(2, "Ceres Test", 0.001)}));
    // The store's own list of that name (letter case counts), and two 1.x
    // lists of one name: the first is imported, the second meets it.
    ASSERT_TRUE(WriteV1ObservingLists("v1", {List("Mine", {Object(12, 5), Object(13, 3), Object(14, 2)}),
                                             List("Twin", {Object(6, 1)}), List("Twin", {Object(6, 2)})}));
    fs::create_directories("user/lists");
    ASSERT_TRUE(WriteListIndex({Slot("Mine", 1)}));
    ASSERT_TRUE(WriteListFile(0, {ListObject(9)}));
    ASSERT_TRUE(WriteDescription(0, "Mine"));
    const std::string before = UserTree();
    ImportCounters counters;
    ASSERT_EQ(Run({1, 0, 0}, &counters), kImportCompleted);
    ExpectListCounters(counters, 0, 1, 1, 0);
    EXPECT_EQ(Log(), "Observing List: Warning: observing list already exists (not imported) -> Mine\n");
    EXPECT_EQ(UserTree(), before);
    EXPECT_FALSE(fs::exists("user/stellar.bin"));

    ASSERT_EQ(Run({0, 1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 1, 2, 1, 0);
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("Mine", 1), Slot("Twin", 1)}));
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), ListFileBytes({Stored(1, 6, 256)}));
}

// The cases where the 1.x files name what cannot be resolved or are cut: the
// object or the list is left out (a list whose file is cut is not made, so
// that the whole file imports once it is repaired), nothing else is touched.
TEST_F(ListImport, UnwantedIdentifiersAndAListCutShort) {
    const std::string storedComets = CometStore(1, {StoredComet(Comet(1, "Kept Comet", "C/1999 K1", 0.0), 1)});
    struct Case {
        std::string name;
        std::vector<V1ObjectFixture> objects;
        int listed;  // the index entry's count, when it is not the number of objects
        std::string log;
        int objectsSkipped;
        std::vector<ObjectRecordFixture> kept;
    };
    const std::vector<Case> cases = {
        // Id 0 would walk every comet of the file; 70,000 would be cut to 4,464.
        {"comet id 0", {Object(13, 0)}, -1, "Observing List: No object PID for L -> 0 of 1 (skipped)\n", 1, {}},
        {"comet id 70000",
         {Object(13, 70000), Object(6, 1)},
         -1,
         "Observing List: No object PID for L -> 0 of 2 (skipped)\n",
         1,
         {Stored(1, 6, 256)}},
        {"star and minor planet below 1",
         {Object(12, 0), Object(14, -1)},
         -1,
         "Observing List: No object PID for L -> 0 of 2 (skipped)\n"
         "Observing List: No object PID for L -> 1 of 2 (skipped)\n",
         2,
         {}},
        {"cut after 2 of 5",
         {Object(6, 1), Object(10, 2)},
         5,
         "Observing List: Error reading L -> 2 of 5\n"
         "Observing List: error reading v1/obs.000, record 2: it ends after 210 bytes\n"
         "Observing List: error reading v1/obs.000: it does not hold its 5 objects (list L not imported)\n",
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("user");
        fs::remove_all("v1");
        fs::create_directories("user");
        ASSERT_TRUE(WriteFileBytes("user/comet.bin", storedComets));
        ASSERT_TRUE(WriteV1Comets("v1", {Comet(1, "One", "C/2001 A1", 0.0), Comet(2, "Two", "C/2001 A2", 0.0),
                                         Comet(4464, "Low Bits", "C/2001 A3", 0.0)}));
        ASSERT_TRUE(WriteV1MinorPlanets("v1", {Planet(1, "Ceres Test", 0.001)}));
        ASSERT_TRUE(WriteV1Stars("v1", {Star(1, "Nova Test")}));
        const int listed = c.listed < 0 ? static_cast<int>(c.objects.size()) : c.listed;
        ASSERT_TRUE(WriteV1ListIndex("v1", {{"L", static_cast<uint16_t>(listed), false}}));
        ASSERT_TRUE(WriteV1ListFile("v1", 0, c.objects));
        RestartLog();
        ImportCounters counters;
        ASSERT_EQ(Run({1}, &counters), kImportCompleted);
        const bool cut = c.listed >= 0 && c.listed < 32768;
        ExpectListCounters(counters, cut ? 0 : 1, 1, cut ? 1 : 0, c.objectsSkipped);
        EXPECT_EQ(Log(), c.log);
        if (cut) {
            EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({}));
            EXPECT_FALSE(fs::exists(ListFileName(0)));
        } else {
            EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("L", static_cast<uint16_t>(c.kept.size()))}));
            EXPECT_EQ(ReadFileBytes(ListFileName(0)), ListFileBytes(c.kept));
        }
        EXPECT_EQ(ReadFileBytes("user/comet.bin"), storedComets);
        EXPECT_FALSE(fs::exists("user/stellar.bin"));
        EXPECT_FALSE(fs::exists("user/mp.bin"));
    }
}

// A 1.x folder on read-only media: the list files are only read, so every
// list imports; the user star's PID index cannot be built there and the star
// is found by a scan. Run in a child process without the rights to write the
// 1.x folder (root ignores the folder's mode).
TEST_F(ListImport, AReadOnlyV1FolderImportsEveryList) {
    ASSERT_TRUE(WriteV1Stars("v1", {Star(3, "Nova Test")}));
    ASSERT_TRUE(WriteV1ObservingLists("v1", {List("A", {Object(6, 1), Object(12, 3)}), List("B", {Object(9, 2)})}));
    const auto all = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const auto& entry : fs::directory_iterator("v1")) fs::permissions(entry.path(), readOnly);
    fs::permissions("v1", readOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(dir_.path(), all);
    fs::permissions("user", all);
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (FILE* probe = std::fopen("v1/obs.000", "r+b")) {
            std::fclose(probe);
            _exit(4);  // the 1.x files are writable after all
        }
        ImportCounters counters;
        const int outcome = Run({1, 1}, &counters);
        _exit(outcome == kImportCompleted && counters.imported == 2 && counters.objectsSkipped == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4) GTEST_SKIP() << "cannot make the 1.x folder read-only";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The index that could not be made is reported, once.
    EXPECT_EQ(Log(),
              "Observing List: Warning: cannot make v1/us_pid.bin (Permission denied); the user stars are "
              "read from stellar.bin instead\n");
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("A", 2), Slot("B", 1)}));
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), ListFileBytes({Stored(1, 6, 256), Stored(1, 12, 16)}));
    EXPECT_FALSE(fs::exists("v1/us_pid.bin"));
    fs::permissions("v1", all);
}

TEST_F(ListImport, ErrorsOfTheIndexAndOfTheCheckArrayEndTheImport) {
    ImportCounters counters;
    // No index: an error, not a silent end, since the tab shows a box.
    EXPECT_EQ(Run({1}, &counters), kImportIncomplete);
    EXPECT_EQ(Log(), "Observing List: Unable to open V1.x observing list index\n");
    // The checked list counts, as not imported.
    EXPECT_EQ(FormatListImportResult(0, counters),
              "An error occurred during import. See the ferrimo.log file for details.\r\n"
              "Imported 0 of 1, 1 lists skipped, 0 objects skipped");

    ASSERT_TRUE(WriteV1ObservingLists("v1", {List("A", {Object(6, 1)})}));
    EXPECT_EQ(ImportV1ObservingListsCore(nullptr, 0, &counters), kImportIncomplete);
    EXPECT_EQ(Log(),
              "Observing List: Unable to open V1.x observing list index\n"
              "Observing List: Internal error\n");
    EXPECT_FALSE(fs::exists(kIndexFileName));

    // An index that counts three entries but holds two and a half: the two
    // lists before the cut are in.
    RestartLog();
    V1FileOptions cut;
    cut.count = 3;
    cut.cutAt = 2 + 35 * 2 + 20;
    ASSERT_TRUE(
        WriteV1ObservingLists("v1", {List("A", {Object(6, 1)}), List("B", {}), List("C", {Object(6, 3)})}, cut));
    ASSERT_EQ(Run({1, 1, 1}, &counters), kImportIncomplete);
    ExpectListCounters(counters, 2, 3, 1, 0);  // the third, checked, is not reached
    EXPECT_EQ(Log(),
              "Observing List: Error reading V1.x observing list index -> 2 of 3\n"
              "Observing List: error reading v1/obs.idx, record 2: it ends after 92 bytes\n");
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("A", 1), Slot("B", 0)}));
}

TEST_F(ListImport, ErrorsOfOneListOrOneObjectSkipOnlyThat) {
    // List 1's file is missing; the 1.x user files are missing, then the
    // user stores cannot be opened (an error); a PID that no star bears; a
    // minor planet that the store refuses.
    V1ListFixture missing = List("Missing", {Object(6, 1)});
    missing.writeFile = false;
    ASSERT_TRUE(WriteV1ObservingLists(
        "v1", {List("Users", {Object(12, 1), Object(13, 1), Object(14, 1), Object(6, 2)}), missing}));
    ImportCounters counters;
    ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 1, 2, 1, 3);  // the list whose file is missing counts as skipped
    EXPECT_EQ(Log(),
              "Observing List: Error opening V1.x stellar data for Users -> 0 of 4 (skipped)\n"
              "Observing List: Error opening V1.x comet data for Users -> 1 of 4 (skipped)\n"
              "Observing List: Error opening V1.x MP data for Users -> 2 of 4 (skipped)\n"
              "Observing List: Warning: unable to open V1.x observing list -> v1/obs.001 (1)\n");
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), ListFileBytes({Stored(2, 6, 256)}));

    fs::remove_all("user");
    fs::create_directories("user/stellar.bin");
    fs::create_directories("user/comet.bin");
    fs::create_directories("user/mp.bin");
    RestartLog();
    ASSERT_TRUE(WriteV1Stars("v1", {Star(1, "Nova Test")}));
    ASSERT_TRUE(WriteV1Comets("v1", {Comet(1, "One", "C/2001 A1", 0.0)}));
    ASSERT_TRUE(WriteV1MinorPlanets("v1", {Planet(1, "Ceres Test", 0.001)}));
    // A user store that does not open is an error of the list (not a skipped
    // object): the import stops, the line names the object, the store and why.
    ASSERT_EQ(Run({1, 0}, &counters), kImportIncomplete);
    ExpectListCounters(counters, 0, 1, 1, 0);
    EXPECT_EQ(Log(),
              "Observing List: Error adding the user star \"Nova Test\" to user/stellar.bin for Users -> 0 "
              "of 4: opening user/stellar.bin: Is a directory\n");

    fs::remove_all("user");
    fs::create_directories("user");
    RestartLog();
    ASSERT_TRUE(WriteV1Stars("v1", {Star(2, "Nova Test")}));
    ASSERT_TRUE(WriteV1MinorPlanets("v1", {Planet(1, "", 0.001)}));
    ASSERT_EQ(Run({1, 0}, &counters), kImportCompleted);
    ExpectListCounters(counters, 1, 1, 0, 2);
    EXPECT_EQ(Log(),
              "Observing List: Error finding V1.x stellar database entry for Users -> 0 of 4 (skipped)\n"
              "Observing List: No object PID for Users -> 2 of 4 (skipped)\n");
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), ListFileBytes({Stored(1, 13, 4), Stored(2, 6, 256)}));
}

TEST_F(ListImport, AListThatCannotBeCreatedEndsTheImport) {
    ASSERT_TRUE(WriteV1ObservingLists("v1", {List("A", {Object(6, 1)}), List("B", {Object(6, 2)})}));
    ASSERT_TRUE(WriteFileBytes("user/lists", "not a folder"));
    ImportCounters counters;
    ASSERT_EQ(Run({1, 1}, &counters), kImportIncomplete);
    ExpectListCounters(counters, 0, 2, 2, 0);  // B is not reached
    // The cause follows the import's own line.
    EXPECT_EQ(Log(),
              "Observing List: Error creating new observing list\n"
              "Observing List: renaming user/lists.tmp: Not a directory\n");
    EXPECT_EQ(ReadFileBytes("user/lists"), "not a folder");
}

// ---- Faults of the stores' files under the import ----

class ListImportFaults : public ListImport {
protected:
    void SetUp() override { StoreFaultReset(); }
    void TearDown() override { StoreFaultReset(); }

    // Stores that already hold a list and a record of each user store, and a
    // 1.x folder of two new lists whose user objects add to every store.
    static void WriteFolders() {
        fs::remove_all("user");
        fs::remove_all("v1");
        fs::create_directories("user/lists");
        WriteListIndex({Slot("Kept", 2)});
        WriteListFile(0, {ListObject(9), ListObject(10)});
        WriteDescription(0, "Kept");
        V1StarFixture old = Star(1, "Old Star");
        WriteFileBytes("user/stellar.bin", StarStore(1, {old}));
        V1CometFixture numbered = Comet(1, "Old Comet", "", 0.0);
        numbered.periodicNumber = 1;
        numbered.typeLetter = 'P';
        WriteFileBytes("user/comet.bin", CometStore(1, {StoredComet(numbered, 1)}));
        V1MinorPlanetFixture planet = Planet(1, "Old Planet", 0.001);
        planet.number = 1;
        WriteMinorPlanetStore(1, {StoredPlanet(planet, 1)});
        WriteV1Stars("v1", {Star(5, "Nova Test")});
        WriteV1Comets("v1", {Comet(3, "Demo Comet", "C/2000 D1", 0.0015), Comet(3, "Demo Comet", "C/2000 D1", 0.001)});
        WriteV1MinorPlanets("v1", {Planet(2, "Ceres Test", 0.001)});
        WriteV1ObservingLists(
            "v1", {List("New A", {Object(6, 1), Object(12, 5), Object(13, 3), Object(14, 2), Object(10, 2)}),
                   List("New B", {Object(6, 3)})});
    }
    // What no import may change: the kept list, its slot and the earlier
    // record of each user store.
    static std::string Earlier() {
        auto part = [](const std::string& path, std::size_t offset, std::size_t size) {
            const std::string bytes = ReadFileBytes(path);
            return bytes.size() < offset + size ? "<short " + path + ">" : bytes.substr(offset, size);
        };
        return part(kIndexFileName, 2, 58) + ReadFileBytes(ListFileName(0)) + ReadFileBytes(DescriptionFileName(0)) +
               part("user/stellar.bin", 6, 47) + part("user/comet.bin", 4, 130) + part("user/mp.bin", 8, 116);
    }
    // The write-side calls of a whole import without a fault.
    long CleanCalls() {
        WriteFolders();
        // The stores' stamps settled, so that a run after it (its folders
        // written again, and settled) keeps what it reads alike and makes
        // the same calls.
        WaitUntilStampsSettle();
        StoreFaultReset();
        ImportCounters counters;
        EXPECT_EQ(Run({1, 1}, &counters), kImportCompleted);
        ExpectListCounters(counters, 2, 2, 0, 0);
        const long calls = StoreFaultCalls();
        StoreFaultReset();
        return calls;
    }
};

TEST_F(ListImportFaults, AFailedSyncAtTheEndIsAnError) {
    const long calls = CleanCalls();
    WriteFolders();
    WaitUntilStampsSettle();
    RestartLog();
    StoreFaultReset();
    // The run starts as the clean one did (no journal removal of an earlier
    // change waits for a sync).
    StoreChangeForgetFolder();
    // The last sync of a folder of the stores: only the 1.x folder's sync,
    // the journal's close, its removal and the sync of that come after it.
    StoreFaultArm(calls - 4, kStoreFaultSingle, 0);
    ImportCounters counters;
    EXPECT_EQ(Run({1, 1}, &counters), kImportIncomplete);
    EXPECT_EQ(StoreFaultFired(), 1);
    // The batch went back whole: no list counts as imported.
    ExpectListCounters(counters, 0, 2, 0, 0);
    EXPECT_EQ(counters.notKept, 2);
    EXPECT_EQ(FormatListImportResult(kImportIncomplete, counters),
              "An error occurred during import. See the ferrimo.log file for details.\r\nImported 0 of 2, 0 lists "
              "skipped, 0 objects skipped\r\n2 not kept: saving the import failed, and the stores are as they were");
    EXPECT_EQ(Log(),
              "Observing List: Error saving the imported lists\n"
              "Observing List: syncing the folder user/lists: Input/output error\n");
}

TEST_F(ListImportFaults, AnyFailedWriteKeepsWhatTheStoresHeld) {
    WriteFolders();
    const std::string earlier = Earlier();
    const long calls = CleanCalls();
    ASSERT_GT(calls, 20);
    int objectWriteFailures = 0;
    for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
        for (long k = 1; k <= calls; ++k) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " call " + std::to_string(k));
            WriteFolders();
            RestartLog();
            StoreFaultReset();
            StoreFaultArm(k, mode, 7);
            ImportCounters counters;
            const int outcome = Run({1, 1}, &counters);
            StoreFaultReset();
            StoreRecover();
            EXPECT_EQ(Earlier(), earlier);
            // A failed object write ends the import, and the list it was
            // written to is not there at all (nor is "New B").
            const std::string log = Log();
            const std::string failed = "Observing List: Error adding object to database for New A -> ";
            if (mode == kStoreFaultSingle && log.find(failed) != std::string::npos) {
                ++objectWriteFailures;
                EXPECT_EQ(outcome, kImportIncomplete);
                EXPECT_EQ(GetU16(ReadFileBytes(kIndexFileName), 0), 1);
            }
            // After a crash the whole run is rolled back (but at its last
            // call, the sync of the journal's removal: all of it is done
            // then). Either way the next run imports what is missing, whole.
            if (outcome == kImportCompleted) continue;
            if (mode == kStoreFaultCrash && k < calls) {
                EXPECT_EQ(GetU16(ReadFileBytes(kIndexFileName), 0), 1);
            }
            ImportCounters again;
            ASSERT_EQ(Run({1, 1}, &again), kImportCompleted);
            const std::string index = ReadFileBytes(kIndexFileName);
            ASSERT_EQ(GetU16(index, 0), 3);
            EXPECT_EQ(GetU16(index, 2 + 58 + 48) + GetU16(index, 2 + 2 * 58 + 48), 6);
            EXPECT_EQ(LeftoversInWorkFolder(), "");
        }
    }
    EXPECT_EQ(objectWriteFailures, 5);  // one for each object of "New A"
}

// A full disk while a list's user object is added to its store: an error of
// the list, not a skipped object. The import stops, and the line names the
// object, the store and the cause.
TEST_F(ListImportFaults, AUserStoreThatFailsIsAnErrorOfTheList) {
    const long calls = CleanCalls();
    std::set<std::string> named;
    for (long k = 1; k <= calls; ++k) {
        SCOPED_TRACE("call " + std::to_string(k));
        WriteFolders();
        RestartLog();
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultWritesFail, 0);
        ImportCounters counters;
        const int outcome = Run({1, 1}, &counters);
        StoreFaultReset();
        const std::string log = Log();
        EXPECT_EQ(log.find("Error opening"), std::string::npos) << log;  // never "Error opening ... (skipped)"
        const std::string failed = "Observing List: Error adding the ";
        const std::size_t at = log.find(failed);
        if (at == std::string::npos) continue;
        EXPECT_EQ(outcome, kImportIncomplete);
        EXPECT_EQ(counters.objectsSkipped, 0);
        const std::string line = log.substr(at, log.find('\n', at) - at);
        for (const char* object : {"user star \"Nova Test\" to user/stellar.bin for New A -> 1 of 5: ",
                                   "comet \"Demo Comet\" to user/comet.bin for New A -> 2 of 5: ",
                                   "minor planet \"Ceres Test\" to user/mp.bin for New A -> 3 of 5: "})
            if (line.find(object) == failed.size()) named.insert(object);
        EXPECT_NE(line.find(": No space left on device"), std::string::npos) << line;
    }
    EXPECT_EQ(named.size(), 3u);  // each of the three stores failed at some call
}

// ---- User stars looked up in the catalogs: the committed demo catalogs ----

class ListImportOnDemoCatalogs : public DemoCatalogs {
protected:
    void SetUp() override {
        DemoCatalogs::SetUp();
        fs::create_directories("v1");
        fs::create_directories("user");
        SetV1Folder("v1");
        OpenImportLog();
    }
    void TearDown() override {
        ResetImportLog();
        ResetShellState();
        DemoCatalogs::TearDown();
    }
    static std::string Log() {
        std::fflush(ImportLog);
        return ReadFileBytes("ferrimo.log");
    }
    // The parser's first record for the name, with the import's site and time.
    static std::string ParsedRecord(const char* name) {
        ImportLookupContext context;
        BuildImportLookupContext(&context);
        ObjectRecord found[kMaxFoundRecords];
        std::memset(found, 0, sizeof found);
        EXPECT_GE(ParseDesignation(name, 0.0, &context.site, &context.time, found), 1) << name;
        return std::string(reinterpret_cast<const char*>(&found[0]), sizeof found[0]);
    }
};

TEST_F(ListImportOnDemoCatalogs, AStarWhoseNameIsADesignationIsThatCatalogObject) {
    // PID 3's name fills its field (no NUL): it is looked up within it.
    const std::string unnamed(33, 'Q');
    // "Alb" finds Albireo by the beginning of its name, yet is the user's own.
    ASSERT_TRUE(WriteV1Stars(
        "v1", {Star(1, "Nova Test"), Star(2, "HR 7417"), Star(3, unnamed), Star(4, "albireo"), Star(5, "Alb")}));
    ASSERT_TRUE(WriteV1ObservingLists("v1", {List("Stars", {Object(12, 2, 1), Object(12, 1, 1), Object(12, 3),
                                                            Object(12, 4, 3), Object(12, 5, 2)})}));
    ImportCounters counters;
    const std::vector<uint8_t> checks = {1};
    ASSERT_EQ(ImportV1ObservingListsCore(checks.data(), 1, &counters), kImportCompleted);
    ExpectListCounters(counters, 1, 1, 0, 0);
    // The catalog star stands as the finder filled it, its byte 120 the
    // finder's, not the 1.x flags; the others are the store's stars 1 and 2.
    const std::string hr = ParsedRecord("HR 7417");
    const std::string named = ParsedRecord("albireo");  // the same star, by its common name
    EXPECT_EQ(GetU32(hr, 141), GetU32(named, 141));
    EXPECT_EQ(static_cast<uint8_t>(hr[145]), 5);
    EXPECT_EQ(static_cast<uint8_t>(hr[146]), 5);     // HR
    EXPECT_EQ(static_cast<uint8_t>(named[146]), 1);  // common name
    EXPECT_EQ(static_cast<uint8_t>(hr[120]), 2);
    const std::string prefixed = ParsedRecord("Alb");  // a catalog star whose common name begins so
    EXPECT_EQ(static_cast<uint8_t>(prefixed[145]), 5);
    EXPECT_EQ(static_cast<uint8_t>(prefixed[146]), 1);
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), ListFileBytes({}) + hr + ObjectRecordBytes(Stored(1, 12, 16, 1)) +
                                                  ObjectRecordBytes(Stored(2, 12, 16)) + named +
                                                  ObjectRecordBytes(Stored(3, 12, 16, 2)));
    V1StarFixture nova = Star(1, "Nova Test");
    V1StarFixture full = Star(2, std::string(32, 'Q'));
    V1StarFixture alb = Star(3, "Alb");
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), StarStore(3, {nova, full, alb}));
    EXPECT_EQ(Log(), "");
}

// A derived file of the user stores that cannot be made (the name index of
// the deep-sky store, a folder planted where its replacement is written)
// stops nothing: the list is imported, and one line says which file was not
// made and why, however many look-ups met it.
TEST_F(ListImportOnDemoCatalogs, ADerivedFileThatCannotBeMadeIsSaidOnce) {
    fs::create_directory("user/uds_alpha.bin.tmp");
    ASSERT_TRUE(WriteV1Stars("v1", {Star(1, "Nova Test"), Star(2, "Other Nova")}));
    ASSERT_TRUE(WriteV1ObservingLists("v1", {List("Stars", {Object(12, 1), Object(12, 2)})}));
    ImportCounters counters;
    const std::vector<uint8_t> checks = {1};
    ASSERT_EQ(ImportV1ObservingListsCore(checks.data(), 1, &counters), kImportCompleted);
    ExpectListCounters(counters, 1, 1, 0, 0);
    EXPECT_EQ(Log(),
              "Observing List: Warning: user/uds_alpha.bin was not made (opening user/uds_alpha.bin.tmp: Is a "
              "directory)\n");
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), StarStore(2, {Star(1, "Nova Test"), Star(2, "Other Nova")}));
}

// The demo's 1.x lists on the demo catalogs: the showpieces keep the
// catalog records that their designations find, and the user star entered as
// "SAO 87301" becomes that catalog star, Albireo.
TEST_F(ListImportOnDemoCatalogs, TheDemoListsImportWithTheirObjectsResolved) {
    ASSERT_TRUE(WriteDemoV1Folder("v1"));
    ImportCounters counters;
    const std::vector<uint8_t> checks = {1, 0, 1};
    ASSERT_EQ(ImportV1ObservingListsCore(checks.data(), 3, &counters), kImportCompleted);
    ExpectListCounters(counters, 2, 2, 0, 0);
    EXPECT_EQ(Log(), "");
    auto recordAt = [](const std::string& list, int i) { return list.substr(44 + 224 * i, 224); };

    const std::string showpieces = ReadFileBytes(ListFileName(0));
    ASSERT_EQ(showpieces.size(), 44u + 4 * 224);
    const std::vector<std::pair<const char*, uint8_t>> designations = {
        {"M 31", 6}, {"NGC 7000", 9}, {"Albireo", 5}, {"M 13", 11}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(designations[i].first);
        const std::string stored = recordAt(showpieces, i);
        EXPECT_EQ(GetU32(stored, 141), GetU32(ParsedRecord(designations[i].first), 141));
        EXPECT_EQ(static_cast<uint8_t>(stored[145]), designations[i].second);
    }

    const std::string mine = ReadFileBytes(ListFileName(1));
    ASSERT_EQ(mine.size(), 44u + 4 * 224);
    for (int i = 0; i < 3; ++i) {  // the user's own star, comet and minor planet, the first of their stores
        EXPECT_EQ(GetU32(recordAt(mine, i), 141), 1u) << i;
        EXPECT_EQ(static_cast<uint8_t>(recordAt(mine, i)[145]), 12 + i) << i;
    }
    const std::string numbered = ParsedRecord("SAO 87301");
    EXPECT_EQ(recordAt(mine, 3), numbered);
    EXPECT_EQ(GetU32(numbered, 141), GetU32(recordAt(showpieces, 2), 141));
    EXPECT_EQ(static_cast<uint8_t>(numbered[145]), 5);
    EXPECT_EQ(GetU16(ReadFileBytes("user/stellar.bin"), 0), 1);  // "My Variable" alone
}

TEST(WriteListEntry, WritesTheRecordAsItIsUpTo32767) {
    TempWorkDir dir;
    ObjectRecordFixture selected = Stored(42, 6, 256, 3);  // bit 0 set: it stays set
    const std::string bytes = ObjectRecordBytes(selected);
    ObjectRecord record;
    std::memcpy(&record, bytes.data(), sizeof record);
    StoreStream file = StoreOpen("list.bin", "w+b");
    ASSERT_TRUE(file.get());
    uint16_t count = 32766;
    EXPECT_EQ(WriteListEntry(file.get(), &record, &count), 1);
    EXPECT_EQ(count, 32767);
    EXPECT_EQ(WriteListEntry(file.get(), &record, &count), 0);
    EXPECT_EQ(count, 32767);
    EXPECT_EQ(WriteListEntry(nullptr, &record, &count), 0);
    EXPECT_EQ(WriteListEntry(file.get(), nullptr, &count), 0);
    file.reset();
    EXPECT_EQ(ReadFileBytes("list.bin"), bytes);
}

// ---- The Observing Lists tab, end to end: the program's windows under the scripted user ----

class ListTab : public ImportTabTest {
protected:
    // The program started, the 1.x folder accepted and the Observing Lists tab opened.
    static void ScriptOpenListsTab() {
        PrepareProgramRun();
        ScriptAcceptV1Folder();
        ScriptSelectTab("FERRIMO", kMainTabControlId, 2);
    }
    static std::vector<uint8_t> Checks() {
        HWND table = GetDlgItem(TabChild, kListTableId);
        const auto* checks = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
        const int n = static_cast<int>(SendMessageA(table, TableGetCheckCount, 0, 0));
        return checks ? std::vector<uint8_t>(checks, checks + n) : std::vector<uint8_t>{};
    }
    static std::string ImportedBox(int imported, int total, int skipped, int objectsSkipped) {
        char text[128];
        std::snprintf(text, sizeof text, "Imported %d of %d, %d lists skipped, %d objects skipped", imported, total,
                      skipped, objectsSkipped);
        return text;
    }
};

// Five entries, 1 and 4 deleted: rows for 0, 2 and 3 in name order, a later
// list sorting before an earlier one, and four check bytes.
TEST_F(ListTab, RowsTraceLinesAndChecksOfFiveEntriesWithTwoDeleted) {
    std::vector<V1ListFixture> lists = {List("Zeta List", {Object(6, 1), Object(6, 2), Object(6, 3)}),
                                        List("Gone", {Object(6, 4)}), List("Alpha List", {Object(10, 5)}),
                                        List("Mid List", {Object(11, 7), Object(11, 8)}),
                                        List("Gone Too", {Object(6, 9)})};
    for (int p : {1, 4}) {
        lists[p].deleted = true;
        lists[p].writeFile = true;
    }
    ASSERT_TRUE(WriteV1ObservingLists("v1", lists));
    ScriptedUi ui;
    static HWND mainWindow;
    ScriptOpenListsTab();
    ScriptCall([] {
        mainWindow = MainWindow;
        EXPECT_EQ(CurrentTab, 2);
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha List\t   1", "Mid List\t   2", "Zeta List\t   3"}));
        EXPECT_EQ(Checks(), (std::vector<uint8_t>{1, 0, 1, 1}));
        HWND table = GetDlgItem(TabChild, kListTableId);
        char title[64] = "";
        GetWindowTextA(table, title, sizeof title);
        EXPECT_STREQ(title, "Observing List\tObjects");
    });
    ScriptClickTableCheck(0);  // "Alpha List", position 2
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptCall([] {
        EXPECT_EQ(Checks(), (std::vector<uint8_t>{1, 0, 0, 1}));
        EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("Zeta List", 3), Slot("Mid List", 2)}));
    });
    ScriptClickTableCheck(0);
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);

    EXPECT_EQ(ReadFileBytes(kIndexFileName),
              ListIndexBytes({Slot("Zeta List", 3), Slot("Mid List", 2), Slot("Alpha List", 1)}));
    EXPECT_EQ(ReadFileBytes(ListFileName(2)), ListFileBytes({Stored(5, 10, 4096)}));
    EXPECT_EQ(ReadFileBytes("ferrimo.log"),
              "index=  0 ret=  0 n=  0 Zeta List\t   3\n"
              "index=  0 ret=  2 n=  1 Alpha List\t   1\n"
              "index=  1 ret=  3 n=  2 Mid List\t   2\n"
              "Observing List: Warning: observing list already exists (not imported) -> Zeta List\n"
              "Observing List: Warning: observing list already exists (not imported) -> Mid List\n");
    ExpectBoxes(mainWindow, {ImportedBox(2, 2, 0, 0), ImportedBox(1, 3, 2, 0)});
}

// A name that fills all 33 bytes of its field (no NUL) is the one name of
// the row, of its trace line and of the new list.
TEST_F(ListTab, ANameThatFillsItsFieldShowsWholeInTheRowAndTheTraceLine) {
    static const std::string full(33, 'W');
    ASSERT_TRUE(WriteV1ObservingLists("v1", {List(full, {Object(6, 1)})}));
    ScriptedUi ui;
    ScriptOpenListsTab();
    ScriptCall([] { EXPECT_EQ(Rows(), std::vector<std::string>{full + "\t   1"}); });
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
    EXPECT_EQ(ReadFileBytes("ferrimo.log"), "index=  0 ret=  0 n=  0 " + full + "\t   1\n");
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot(full, 1)}));
}

TEST_F(ListTab, EveryFileByteForByteAndASecondRunAddsNothing) {
    const V1CometFixture early = Comet(3, "Demo Comet", "C/2000 D1", 0.0010);
    const V1CometFixture late = Comet(3, "Demo Comet", "C/2000 D1", 0.0015);
    const V1MinorPlanetFixture planet = Planet(2, "Ceres Test", 0.001);
    ASSERT_TRUE(WriteV1Stars("v1", {Star(4, "My Variable")}));
    ASSERT_TRUE(WriteV1Comets("v1", {early, late}));
    ASSERT_TRUE(WriteV1MinorPlanets("v1", {planet}));
    V1FileOptions poisoned;
    poisoned.poison = true;
    ASSERT_TRUE(WriteV1ObservingLists(
        "v1",
        {List("Showpieces", {Object(6, 224, 1), Object(10, 45), Object(5, 7416)}),
         List("My Objects", {Object(12, 4), Object(13, 3), Object(14, 2), Object(16, 1), Object(13, 9)})},
        poisoned));
    ScriptedUi ui;
    static HWND mainWindow;
    ScriptOpenListsTab();
    ScriptCall([] { mainWindow = MainWindow; });
    for (int run = 0; run < 2; ++run) {
        ScriptClick("ListDlg", kImportCheckedId);
        ScriptAnswerBox("Ferrimo Message", IDOK);
    }
    ScriptClick("FERRIMO", IDOK);
    ASSERT_EQ(RunFerrimo(), 0);

    V1StarFixture star = Star(4, "My Variable");
    star.pid = 1;
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), StarStore(1, {star}));
    EXPECT_EQ(ReadFileBytes("user/comet.bin"), CometStore(1, {StoredComet(late, 1), StoredComet(early, 1)}));
    EXPECT_EQ(ReadFileBytes("user/mp.bin"), MinorPlanetStoreBytes(1, {StoredPlanet(planet, 1)}));
    // The galaxy group (type 16) is not carried; comet 9 is not in "comet.bin".
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("Showpieces", 3), Slot("My Objects", 3)}));
    EXPECT_EQ(ReadFileBytes(ListFileName(0)),
              ListFileBytes({Stored(224, 6, 256, 1), Stored(45, 10, 4096), Stored(7416, 5, 16)}));
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), ListFileBytes({Stored(1, 12, 16), Stored(1, 13, 4), Stored(1, 14, 8)}));
    EXPECT_EQ(ReadFileBytes(DescriptionFileName(0)), DescriptionBytes(kDescription));
    EXPECT_EQ(ReadFileBytes(DescriptionFileName(1)), DescriptionBytes(kDescription));
    EXPECT_EQ(ReadFileBytes("ferrimo.log"),
              "index=  0 ret=  0 n=  0 Showpieces\t   3\n"
              "index=  0 ret=  1 n=  1 My Objects\t   5\n"
              "Observing List: No object PID for My Objects -> 4 of 5 (skipped)\n"
              "Observing List: Warning: observing list already exists (not imported) -> Showpieces\n"
              "Observing List: Warning: observing list already exists (not imported) -> My Objects\n");
    ExpectBoxes(mainWindow, {ImportedBox(2, 2, 0, 1), ImportedBox(0, 2, 2, 0)});
}

// A list without its file is not listed; one whose file goes after the tab
// was filled is passed over with a warning; without "obs.idx" there are no
// rows, and the import shows the error box.
TEST_F(ListTab, MissingFilesAndAMissingIndex) {
    V1ListFixture noFile = List("No File", {Object(6, 1)});
    noFile.writeFile = false;
    ASSERT_TRUE(WriteV1ObservingLists("v1", {List("Kept", {Object(6, 2)}), noFile, List("Vanishing", {Object(6, 3)})}));
    ScriptedUi ui;
    static HWND mainWindow;
    ScriptOpenListsTab();
    ScriptCall([] {
        mainWindow = MainWindow;
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Kept\t   1", "Vanishing\t   1"}));
        EXPECT_EQ(Checks(), (std::vector<uint8_t>{1, 0, 1}));
        fs::remove("v1/obs.002");
    });
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptCall([] { fs::remove("v1/obs.idx"); });
    ScriptSelectTab("FERRIMO", kMainTabControlId, 0);
    ScriptSelectTab("FERRIMO", kMainTabControlId, 2);
    ScriptCall([] {
        EXPECT_TRUE(Rows().empty());
        EXPECT_TRUE(Checks().empty());
    });
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("Kept", 1)}));
    EXPECT_EQ(ReadFileBytes("ferrimo.log"),
              "index=  0 ret=  0 n=  0 Kept\t   1\n"
              "index=  1 ret=  2 n=  1 Vanishing\t   1\n"
              "Observing List: Warning: unable to open V1.x observing list -> v1/obs.002 (2)\n"
              "Observing List: Unable to open V1.x observing list index\n");
    ExpectBoxes(mainWindow,
                {ImportedBox(1, 2, 1, 0), "An error occurred during import. See the ferrimo.log file for details.\r\n" +
                                              ImportedBox(0, 0, 0, 0)});
}

}  // namespace
