// The find dispatch over typed designations of any type and kind, and the
// reload of stored records of any type, identifier and bytes, with the real
// finders of the demo disc's catalogs. A count outside 0 ... 3 (one for a
// reload) or a reload that changes the record's type or identifier stops the
// run (a fixed position is rebuilt from its binary angles with identifier 0).
// Input: i8 type, u8 kind, the component letter, a flags byte (bit 0: with a
// site and a time), a u32 number (also the reloaded record's identifier),
// then the text up to its first NUL byte; an input of 232 bytes or more also
// reloads its bytes 8 ... 231 as a whole stored record.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "finder/common.h"
#include "finder/dispatch.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "tests/fuzz/support/fuzz_finders.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

LocationRecord g_site{};
TimeContext g_time{};

constexpr std::size_t kHeader = 8;

// One reload; its record alone in a heap block of 224 bytes.
void Reload(const ObjectRecord& stored, bool withTime) {
    auto record = std::make_unique<ObjectRecord>(stored);
    const int32_t count = ReloadObject(record.get(), 0.0, withTime ? &g_site : nullptr, withTime ? &g_time : nullptr);
    const uint32_t id = stored.objectType == kObjectFixedPosition && count ? 0 : stored.objectId;
    if (count < 0 || count > 1 || record->objectType != stored.objectType || record->objectId != id) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = PrepareDemoDisc(&g_site, &g_time);
    (void)ready;
    if (size < kHeader) return 0;
    const int32_t type = static_cast<int8_t>(data[0]);
    const int32_t kind = data[1];
    const char component = static_cast<char>(data[2]);
    const bool withTime = (data[3] & 1) != 0;
    uint32_t number = 0;
    std::memcpy(&number, data + 4, sizeof number);
    const char* body = reinterpret_cast<const char*>(data + kHeader);
    const std::size_t length = strnlen(body, size - kHeader);
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), body, length);
    text[length] = '\0';

    auto records = std::make_unique<ObjectRecord[]>(kMaxFoundRecords);
    const int32_t count = FindObjectsByDesignation(type, kind, component, number, length ? text.get() : nullptr, 0.0,
                                                   withTime ? &g_site : nullptr, withTime ? &g_time : nullptr,
                                                   records.get());
    if (count < 0 || count > kMaxFoundRecords) __builtin_trap();

    ObjectRecord stored;
    ClearObjectRecord(&stored);
    stored.objectType = static_cast<uint8_t>(type);
    stored.objectId = number;
    Reload(stored, withTime);
    if (size >= kHeader + sizeof(ObjectRecord)) {
        std::memcpy(&stored, data + kHeader, sizeof stored);
        Reload(stored, withTime);
    }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    struct Typed {
        int8_t type;
        uint8_t kind;
        char component;
        uint8_t flags;
        uint32_t number;
        const char* text;
    } typed[] = {
        {5, 5, 0, 1, 0, "7001"},
        {5, 5, 'B', 0, 7417, ""},
        {5, 2, 'A', 1, 0, "Alpha Cen"},
        {5, 3, 0, 0, 0, "61 Cyg"},
        {5, 1, 0, 1, 0, "Sirius"},
        {6, 3, 'C', 0, 0, "224"},
        {6, 2, 0, 1, 31, ""},
        {9, 3, 0, 0, 0, "7000"},
        {8, 2, 0, 0, 0, "57"},
        {10, 1, 0, 1, 0, "Pleiades"},
        {11, 2, 0, 0, 13, ""},
        {1, 1, 0, 0, 0, "Canis Major"},
        {1, 1, 0, 0, 14, ""},
        {2, 1, 0, 1, 0, "Moon"},
        {2, 1, 0, 1, 5, ""},
        {3, 3, 0, 1, 0, "2"},
        {3, 2, 0, 1, 0, "1995 O1"},
        {4, 2, 0, 1, 0, "433"},
        {4, 1, 0, 1, 0, "Eros"},
        {12, 1, 0, 1, 0, "Kemble"},
        {18, 1, 0, 0, 0, "Kemble"},
        {15, 0, 0, 1, 0, ""},
        {20, 0, 0, 1, 0, ""},
        {0, 0, 0, 0, 0, "x"},
        {-1, 1, 0, 0, 0, "x"},
        {19, 1, 0, 0, 0, "x"},
        {21, 1, 0, 1, 0xFFFFFFFFu, "x"},
        {5, 10, 0, 0, 0, "BD +12 1234A"},
        {5, 1, static_cast<char>(0xC3), 0, 0, "*"},
        {13, 1, 0, 1, 0, "Hale"},
        {13, 2, 0, 1, 0, "1995 O1"},
        {13, 3, 0, 1, 0, "2"},
        {13, 3, 0, 0, 0, "0"},
        {13, 1, 0, 1, 65537, ""},
        {13, 0, 0, 1, 3, ""},
        {14, 1, 0, 1, 0, "(433) Eros"},
        {14, 1, 0, 1, 0, "Eros (433)"},
        {14, 2, 0, 1, 0, "(433)"},
        {14, 2, 0, 1, 0, "433"},
        {14, 1, 0, 0, 22, ""},
    };
    std::vector<FuzzSeed> seeds;
    int i = 0;
    for (const Typed& t : typed) {
        std::string bytes;
        bytes += static_cast<char>(t.type);
        bytes += static_cast<char>(t.kind);
        bytes += t.component;
        bytes += static_cast<char>(t.flags);
        bytes.append(reinterpret_cast<const char*>(&t.number), sizeof t.number);
        bytes += t.text;
        seeds.push_back({"typed" + std::to_string(i++), bytes});
    }
    // Whole stored records: a fixed position, a star, a user comet and a user
    // minor planet, with a site and a time.
    for (uint8_t type : {uint8_t{15}, uint8_t{5}, uint8_t{13}, uint8_t{14}}) {
        ObjectRecord record;
        if (type == 15) {
            MakeFixedPositionRecord(&record, 1.0, 0.5, 0.0, 0.0);
        } else {
            ClearObjectRecord(&record);
            record.objectType = type;
            record.objectId = type == 5 ? 7405 : type == 13 ? 1 : 22;
        }
        std::string bytes = {static_cast<char>(type), 1, 0, 1, 0, 0, 0, 0};
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
        seeds.push_back({"stored" + std::to_string(type), bytes});
    }
    return seeds;
}
