// The 1.x observing lists: the index "obs.idx" walked entry by entry, each
// entry read by position, and the list files "obs.000" to "obs.002" opened
// through it and read object by object.
// Input: "v1/obs.idx", "v1/obs.000", "v1/obs.001", "v1/obs.002" (parts).
#include <cstring>

#include "shell/v1readers.h"
#include "shell/winmain.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/v1_demo.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutParts({"v1/obs.idx", "v1/obs.000", "v1/obs.001", "v1/obs.002"}, data, size);
    SetV1Folder("v1");
    uint16_t count = 0;
    FILE* index = OpenV1ListIndex(&count);
    if (!index) return 0;
    char name[33];
    for (int step = 0; step < 70000; ++step) {
        int position = NextV1ListEntry(index, count, name);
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
            for (int i = 0; i < objects && std::fread(&object, sizeof object, 1, list) == 1; ++i) {
            }
        }
        std::fclose(list);
    }
    std::fclose(index);
    SetV1Folder(nullptr);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    const std::vector<std::string> names = {"v1/obs.idx", "v1/obs.000", "v1/obs.001", "v1/obs.002"};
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
    return seeds;
}
