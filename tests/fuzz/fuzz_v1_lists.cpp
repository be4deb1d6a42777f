// The 1.x observing lists: the index "obs.idx" walked entry by entry, each
// entry read by position, and the list files "obs.000" to "obs.002" opened
// through it and read object by object; then the observing-list import of
// every position into a fresh user database, its user stars, comets and minor
// planets read from the 1.x files of the input.
// Input: "v1/obs.idx", "v1/obs.000", "v1/obs.001", "v1/obs.002",
// "v1/stellar.bin", "v1/comet.bin", "v1/mp.bin" (parts).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "shell/imports/import_lists.h"
#include "shell/v1/v1readers.h"
#include "shell/winmain.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_demo.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {

const std::vector<std::string> kParts = {"v1/obs.idx",     "v1/obs.000",   "v1/obs.001", "v1/obs.002",
                                         "v1/stellar.bin", "v1/comet.bin", "v1/mp.bin"};

// The import of every position, twice: the second run meets the lists and
// user objects of the first.
void ImportAll(uint16_t count) {
    std::filesystem::create_directories("user");
    const std::vector<uint8_t> checks(count, 1);
    for (int run = 0; run < 2; ++run) {
        ImportCounters counters;
        ImportV1ObservingListsCore(checks.data(), static_cast<int>(checks.size()), &counters);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutInputParts(kParts, data, size, {}, kEveryPart);
    SetV1Folder("v1");
    uint16_t count = 0;
    FILE* index = OpenV1ListIndex(&count);
    if (!index) {
        SetV1Folder(nullptr);
        return 0;
    }
    char name[34];
    for (int step = 0; step < 70000; ++step) {
        // A damaged entry is passed over, as the table does.
        bool damaged = false;
        int position = NextV1ListEntry(index, count, name, &damaged);
        if (position < 0 && damaged) continue;
        if (position <= 0) break;
        (void)strnlen(name, sizeof name);
    }
    RewindV1ListIndex(index);
    NextV1ListEntry(index, count, nullptr);
    for (int position : {0, 1, 2, 3, count - 1, static_cast<int>(count)}) {
        ReadV1ListIndexEntry(index, position, name);
        uint16_t objects = 0;
        if (position < 0 || position >= count) continue;
        FILE* list = OpenV1List(position, &objects);
        if (!list) continue;
        if (SkipV1ListHeader(list)) {
            V1ObjectEntry object;
            bool damaged = false;
            for (int i = 0; i < objects && (ReadV1ListObject(list, &object, &damaged) || damaged); ++i) {}
        }
        std::fclose(list);
    }
    std::fclose(index);
    ImportAll(count);
    SetV1Folder(nullptr);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    const std::vector<std::string>& names = kParts;
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"demo", PackWritten(names, [] { WriteDemoV1Folder("v1"); })});
    seeds.push_back({"stale-tail", PackWritten(names, [] {
                         V1ListFixture a;
                         a.name = "Alpha";
                         a.objects = {V1ObjectFixture{}, V1ObjectFixture{1.0f, 0.5f, 1, 4.5f, 31, 6}};
                         V1ListFixture gone;
                         gone.name = "Gone";
                         gone.deleted = true;
                         V1FileOptions options;
                         options.count = 1;
                         options.poison = true;
                         WriteV1ObservingLists("v1", {a, gone, a}, options);
                     })});
    seeds.push_back({"user-objects-cut", PackWritten(names, [] {
                         // User objects whose ids the 1.x files do and do not hold, a
                         // list cut short and a name without its NUL.
                         V1ListFixture users;
                         users.name = std::string(33, 'U');
                         users.objects = {{0, 0, 1, 0, 2, 12},     {0, 0, 0, 0, 9, 12}, {0, 0, 0, 0, 3, 13},
                                          {0, 0, 0, 0, 70000, 13}, {0, 0, 0, 0, 4, 14}, {0, 0, 0, 0, 0, 14},
                                          {0, 0, 0, 0, 8, 15}};
                         WriteV1ObservingLists("v1", {users, users});
                         WriteV1ListFile("v1", 1, {{0, 0, 0, 0, 4, 14}});  // counts 7, holds 1
                         V1StarFixture star;
                         star.pid = 2;
                         star.name = "Nova";
                         WriteV1Stars("v1", {star});
                         V1CometFixture comet;
                         comet.id = 3;
                         comet.name = "Comet";
                         comet.designation = "C/2001 A1";
                         V1CometFixture later = comet;
                         later.epoch = 0.001;
                         WriteV1Comets("v1", {comet, later});
                         V1MinorPlanetFixture planet;
                         planet.id = 4;
                         planet.name = "Planet";
                         WriteV1MinorPlanets("v1", {planet});
                     })});
    // Damaged records: a list whose count is negative as an i16, a name
    // with an escape, an object whose right ascension is no number.
    seeds.push_back({"damaged", PackWritten(names, [] {
                         V1ListFixture good;
                         good.name = "Good";
                         good.objects = {V1ObjectFixture{1.0f, 0.5f, 1, 4.5f, 31, 6}};
                         V1ListFixture escape = good;
                         escape.name = "Esc\x1b[2J";
                         V1ListFixture nan = good;
                         nan.name = "NaN";
                         nan.objects.push_back(V1ObjectFixture{NAN, 0.5f, 1, 4.5f, 32, 6});
                         WriteV1ObservingLists("v1", {good, escape, nan});
                         WriteV1ListIndex(
                             "v1",
                             {{"Good", 1, false}, {"Esc\x1b[2J", 1, false}, {"NaN", 2, false}, {"Huge", 40000, false}});
                     })});
    // Damaged records between good ones: an index entry counting 0x8000
    // objects, objects of no kind and past the pole; a list file of random
    // bytes and one of zero bytes (no entry holds an object).
    seeds.push_back({"damaged-mid-file", PackWritten(names, [] {
                         V1ObjectFixture good{1.0f, 0.5f, 1, 4.5f, 31, 6};
                         V1ObjectFixture noKind = good, pole = good;
                         noKind.type = 23;
                         pole.declination = 2.0f;
                         V1ListFixture mixed;
                         mixed.name = "Mixed";
                         mixed.objects = {good, noKind, good, pole, good};
                         V1ListFixture one;
                         one.name = "One";
                         one.objects = {good};
                         WriteV1ObservingLists("v1", {one, mixed, one});
                         WriteV1ListIndex("v1", {{"One", 1, false}, {"Huge", 0x8000, false}, {"Mixed", 5, false}});
                     })});
    seeds.push_back({"random-and-zero-lists", PackWritten(names, [] {
                         V1ObjectFixture good{1.0f, 0.5f, 1, 4.5f, 31, 6};
                         V1ListFixture list;
                         list.name = "Noise";
                         list.objects = {good, good, good, good};
                         V1ListFixture zero = list;
                         zero.name = "Zero";
                         WriteV1ObservingLists("v1", {list, zero, list});
                         std::mt19937 random(7);
                         std::string noise(44 + 83 * 4, '\0');
                         for (char& c : noise) c = static_cast<char>(random() & 0xFF);
                         WriteFileBytes("v1/obs.000", noise);
                         WriteFileBytes("v1/obs.001", std::string(44 + 83 * 4, '\0'));
                     })});
    // List files that end short: one of no bytes, one cut inside its
    // header, one cut inside its second object; and a list whose comet has
    // a damaged element set between two good ones.
    seeds.push_back({"short-list-files", PackWritten(names, [] {
                         V1ObjectFixture good{1.0f, 0.5f, 1, 4.5f, 31, 6};
                         V1ObjectFixture comet{1.0f, 0.5f, 0, 8.0f, 3, 13};
                         V1ListFixture list;
                         list.name = "Short";
                         list.objects = {comet, good, good};
                         WriteV1ObservingLists("v1", {list, list, list});
                         WriteFileBytes("v1/obs.000", "");
                         const std::string whole = ReadFileBytes("v1/obs.001");
                         WriteFileBytes("v1/obs.001", whole.substr(0, 20));
                         WriteFileBytes("v1/obs.002", whole.substr(0, 44 + 83 + 40));
                         V1CometFixture set;
                         set.id = 3;
                         set.name = "Comet";
                         V1CometFixture bad = set, later = set;
                         bad.name = "Bell\a";
                         later.epoch = 0.001;
                         WriteV1Comets("v1", {set, bad, later});
                     })});
    return seeds;
}
