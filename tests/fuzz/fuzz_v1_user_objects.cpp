// The 1.x user objects: the comet and minor-planet cursors walked over
// "comet.bin" and "mp.bin", and the user stars of "stellar.bin" looked up by
// PID through the index "us_pid.bin" (a fuzzed one, or one built from the
// star file when that part is empty).
// Input: "v1/comet.bin", "v1/mp.bin", "v1/stellar.bin", "v1/us_pid.bin" (parts).
#include <cmath>

#include "shell/v1/v1readers.h"
#include "shell/winmain.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_demo.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {

void WalkComets() {
    uint32_t count = 0;
    FILE* file = OpenV1Comets(&count);
    if (!file) return;
    V1CometRecord buffer;
    RewindV1Comets(file, &buffer);
    uint16_t index = 0;
    uint16_t ids[4] = {};
    int found = 0;
    for (int step = 0; step < 70000 && FindV1Comet(file, &buffer, &index, 0, static_cast<uint16_t>(count)); ++step) {
        uint16_t id = buffer.id;
        if (found < 4) ids[found++] = id;
    }
    for (int i = 0; i < found; ++i) {
        RewindV1Comets(file, &buffer);
        for (int step = 0; step < 70000 && FindV1Comet(file, &buffer, &index, ids[i], static_cast<uint16_t>(count));
             ++step) {}
    }
    std::fclose(file);
}

void WalkMinorPlanets() {
    uint32_t count = 0;
    FILE* file = OpenV1MinorPlanets(&count);
    if (!file) return;
    SupplementalMinorPlanetRecord buffer;
    RewindV1MinorPlanets(file, &buffer);
    uint32_t index = 0;
    uint32_t ids[4] = {};
    int found = 0;
    for (int step = 0; step < 70000 && FindV1MinorPlanet(file, &buffer, &index, 0, static_cast<int32_t>(count));
         ++step) {
        uint32_t id = buffer.objectId;
        if (found < 4) ids[found++] = id;
    }
    for (int i = 0; i < found; ++i) {
        RewindV1MinorPlanets(file, &buffer);
        for (int step = 0;
             step < 70000 && FindV1MinorPlanet(file, &buffer, &index, ids[i], static_cast<int32_t>(count)); ++step) {}
    }
    std::fclose(file);
}

void LookUpStars() {
    uint32_t count = 0;
    FILE* stars = OpenV1Stars(&count);
    if (!stars) return;
    uint32_t highest = 0;
    if (FILE* index = OpenV1StarPidIndex(stars, &highest)) std::fclose(index);
    SupplementalStarRecord record;
    uint32_t position = 0;
    for (int32_t pid : {1, 2, 3, 7, static_cast<int32_t>(highest), static_cast<int32_t>(highest) + 1, -1})
        GetV1StarByPid(stars, pid, &record, &position);
    std::fclose(stars);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The three object files even when empty, the index only when there.
    PutInputParts({"v1/comet.bin", "v1/mp.bin", "v1/stellar.bin", "v1/us_pid.bin"}, data, size, {}, 3);
    SetV1Folder("v1");
    WalkComets();
    WalkMinorPlanets();
    LookUpStars();
    // What the readers noted is not carried to the next input.
    TakeV1PassedOver();
    TakeV1ReadTrouble();
    TakeV1StarIndexTrouble();
    SetV1Folder(nullptr);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    const std::vector<std::string> names = {"v1/comet.bin", "v1/mp.bin", "v1/stellar.bin", "v1/us_pid.bin"};
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"demo", PackWritten(names, [] { WriteDemoV1Folder("v1"); })});
    seeds.push_back(
        {"runs-and-index", PackWritten(names, [] {
             V1CometFixture a, b, c;
             a.id = 1, b.id = 1, c.id = 2;
             a.name = "First", c.name = "Second";
             WriteV1Comets("v1", {a, b, c});
             V1MinorPlanetFixture p, q;
             p.id = 1, q.id = 3;
             WriteV1MinorPlanets("v1", {p, p, q});
             WriteV1Stars("v1", {{1, 100, 200, 350, "One"}, {1, 101, 201, 351, "One again"}, {3, 5, 6, 7, "Three"}});
             WriteV1StarPidIndex("v1", {3, 1, 0, 2});
         })});
    // Damaged records: a comet set whose name rings the bell, a minor planet
    // whose epoch is no number, a star whose name holds an escape.
    seeds.push_back({"damaged", PackWritten(names, [] {
                         V1CometFixture a, b;
                         a.id = 1, b.id = 1;
                         a.name = "Comet", b.name = "Bell\a";
                         WriteV1Comets("v1", {a, b});
                         V1MinorPlanetFixture p, q;
                         p.id = 1, q.id = 1;
                         q.epoch = NAN;
                         WriteV1MinorPlanets("v1", {p, q});
                         WriteV1Stars("v1", {{1, 100, 200, 350, "One"}, {2, 5, 6, 7, "Esc\x1b[2J"}});
                     })});
    // A damaged element set first and in the middle of an object's run,
    // which the cursors pass over to the sets after it; an index that is a
    // word short.
    seeds.push_back({"damaged-sets-in-a-run", PackWritten(names, [] {
                         V1CometFixture bad, good, later, other;
                         bad.id = good.id = later.id = 1, other.id = 2;
                         bad.name = "Bell\a", good.name = later.name = "Comet", other.name = "Other";
                         later.epoch = 0.001;
                         V1CometFixture middle = bad;
                         WriteV1Comets("v1", {bad, good, middle, later, other});
                         V1MinorPlanetFixture p, q, r;
                         p.id = q.id = r.id = 1;
                         q.epoch = NAN;
                         r.epoch = 0.001;
                         WriteV1MinorPlanets("v1", {q, p, q, r});
                         WriteV1Stars("v1", {{1, 100, 200, 350, "One"}});
                         WriteFileBytes("v1/us_pid.bin", "ab");
                     })});
    return seeds;
}
