/*
 * Checks the 224-byte object record byte by byte, then the functions that sort objects into
 * classes. Fields are mostly reached by numeric offset rather than by name, so a field that moves
 * is caught even if the code using it still compiles. Records are filled with a pattern before a
 * call where it matters which bytes the call writes. The later tests cover packed angles, the
 * component byte, class masks and the types derived from them, with expected values listed by
 * hand.
 */
#include "objects/objectrecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "astro/constants.h"
#include "files/change/storefile.h"
#include "tests/fixtures/object_data.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

// The record's bytes, and a value read from or written into them at an offset.
std::vector<unsigned char> Bytes(const ObjectRecord& record) {
    // Viewing the record as unsigned char is allowed for any object, and the copy takes in padding
    // too, if there is any.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(p, p + sizeof record);
}

// Copies with memcpy because offsets such as 133 are not aligned for a float. There is no bounds
// check: offset plus the size of T must fit in the vector.
template <typename T>
void Put(std::vector<unsigned char>& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// T must be the exact type stored at the offset, as the bytes are taken over without conversion.
template <typename T>
T At(const ObjectRecord& record, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof value);
    return value;
}

TEST(ObjectRecord, ClearWritesEveryDefaultAndKeepsTheDisplaySize) {
    ObjectRecord record;
    // The pattern exposes any byte that clearing leaves alone; starting from zeros would hide a
    // forgotten field.
    std::memset(&record, 0xA5, sizeof record);
    ClearObjectRecord(&record);

    // The defaults, written independently of the struct's field names.
    std::vector<unsigned char> expected(224, 0);
    for (std::size_t offset : {16u, 24u, 32u, 40u, 48u, 56u, 64u, 72u, 80u, 88u}) Put(expected, offset, -1.0);
    expected[120] = 2;
    // These four bytes keep the old pattern: clearing leaves the display size as it was, so a new
    // record needs it set separately.
    for (std::size_t offset = 129; offset < 133; ++offset) expected[offset] = 0xA5;
    Put(expected, 133, 99.9f);
    Put(expected, 137, 99.9f);
    for (std::size_t offset : {151u, 155u, 159u, 163u, 167u, 179u, 183u, 187u, 191u, 195u})
        Put(expected, offset, -1.0f);
    expected[205] = 255;
    // Comparing whole records also proves that every byte not listed above becomes zero.
    EXPECT_EQ(Bytes(record), expected);

    ClearObjectRecord(nullptr);  // ignored
}

TEST(ObjectRecord, FixedPositionRecord) {
    ObjectRecord record;
    std::memset(&record, 0xA5, sizeof record);
    ASSERT_EQ(MakeFixedPositionRecord(&record, 1.25, -kPi / 4.0, 1e-7, -2e-7), 1);
    EXPECT_EQ(At<double>(record, 0), 1.25);
    EXPECT_EQ(At<double>(record, 8), -kPi / 4.0);
    EXPECT_EQ(At<int32_t>(record, 175), -268435456);  // -268435455.875 rounded away from zero
    // The arguments are doubles but the fields are floats, hence the float literals; 1e-7 as a
    // double would not compare equal.
    EXPECT_EQ(At<float>(record, 112), 1e-7f);
    EXPECT_EQ(At<float>(record, 116), -2e-7f);
    // Clearing keeps this field, so the function has to write it itself; otherwise the 0xA5
    // pattern would still be here.
    EXPECT_EQ(At<float>(record, 129), 0.0f);
    EXPECT_EQ(At<float>(record, 133), 99.9f);
    EXPECT_EQ(record.objectType, 15);
    EXPECT_EQ(At<uint32_t>(record, 201), 16384u);
    EXPECT_EQ(At<double>(record, 16), -1.0);  // the rest is cleared
    EXPECT_EQ(record.constellation, 255);

    EXPECT_EQ(MakeFixedPositionRecord(nullptr, 0.0, 0.0, 0.0, 0.0), 0);
}

TEST(ObjectRecord, FixedPositionBinaryAnglesOfAnyAngle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double angle;
        int32_t packed;
    };
    // A full turn is 2147483647 steps, so 0.1 radian is about 34.18 million.
    const int32_t tenth = static_cast<int32_t>(std::lround(0.1 / kTwoPi * 2147483647.0));
    // Reduction keeps the sign: -7 becomes about -0.717 and packs to about -245 million, not to
    // the matching positive angle.
    const int32_t minusSeven = static_cast<int32_t>(std::lround((kTwoPi - 7.0) / kTwoPi * 2147483647.0));
    const Case cases[] = {
        {0.0, 0},
        {kPi / 2.0, 536870912},       // 536870911.75
        {kTwoPi + 0.1, tenth},        // a turn too many
        {-7.0, minusSeven},           // -7 + 2pi
        {5.0 * kTwoPi + 0.1, tenth},  // several turns
        {kTwoPi, 2147483647},         // a full turn is kept
        {-kTwoPi, -2147483647},
        {nan, 0},
        {inf, 0},
        {-inf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        ObjectRecord record;
        // The same angle goes in as both coordinates, so both packed fields must follow the same
        // rule; the second is not limited to a quarter turn.
        ASSERT_EQ(MakeFixedPositionRecord(&record, c.angle, c.angle, 0.0, 0.0), 1);
        EXPECT_EQ(At<int32_t>(record, 171), c.packed);
        EXPECT_EQ(At<int32_t>(record, 175), c.packed);
    }
    // A huge angle is reduced, not saturated to the end of the range.
    ObjectRecord record;
    MakeFixedPositionRecord(&record, 1e300, -1e300, 0.0, 0.0);
    // fmod gives the exact remainder with the sign of its first argument, which is why the negated
    // angle must pack to the negated value.
    const double rest = std::fmod(1e300, kTwoPi);
    EXPECT_EQ(At<int32_t>(record, 171), static_cast<int32_t>(std::lround(rest / kTwoPi * 2147483647.0)));
    EXPECT_EQ(At<int32_t>(record, 175), -At<int32_t>(record, 171));
}

// The record's binary angles, as the catalog files hold them.
TEST(ObjectRecord, RadiansToBinaryAngle) {
    EXPECT_EQ(RadiansToBinaryAngle(0.0), 0);
    // Half a turn is 1073741823.5 steps, and the half rounds away from zero.
    EXPECT_EQ(RadiansToBinaryAngle(std::numbers::pi), 1073741824);  // round(2147483647 / 2)
    EXPECT_EQ(RadiansToBinaryAngle(2 * std::numbers::pi), 2147483647);
    EXPECT_EQ(RadiansToBinaryAngle(-std::numbers::pi / 2), -536870912);
    // Unlike the record maker above, this function does not take off full turns: a value out of
    // range stops at the end of int32_t, and NaN gives 0.
    EXPECT_EQ(RadiansToBinaryAngle(1e30), INT32_MAX);
    EXPECT_EQ(RadiansToBinaryAngle(-1e30), INT32_MIN);
    EXPECT_EQ(RadiansToBinaryAngle(std::nan("")), 0);
}

TEST(ObjectRecord, ClassFlagsFromType) {
    struct Case {
        uint32_t type;
        int multiple, orbit, variable;
        uint32_t mask;
    };
    // For type 5, orbit gives 64, otherwise multiple gives 32; variable adds 128, and 16 stands
    // when none is set. So 1,1,1 is 64 + 128 = 192, without the 32. Other types ignore the three
    // arguments, as types 6 and 12 show. Type 18 gets the bits of all eight deep-sky types
    // together. Type 261 is 256 + 5 and must not be cut to a byte and taken for 5.
    const Case cases[] = {
        {1, 0, 0, 0, 1},        {2, 0, 0, 0, 2},        {3, 0, 0, 0, 4},        {13, 0, 0, 0, 4},  {4, 0, 0, 0, 8},
        {14, 0, 0, 0, 8},       {5, 1, 1, 1, 192},      {5, 1, 0, 0, 32},       {5, 0, 0, 0, 16},  {5, 0, 0, 1, 128},
        {5, 0, 1, 0, 64},       {5, 1, 0, 1, 160},      {6, 1, 1, 1, 256},      {7, 0, 0, 0, 512}, {8, 0, 0, 0, 1024},
        {9, 0, 0, 0, 2048},     {10, 0, 0, 0, 4096},    {11, 0, 0, 0, 8192},    {12, 1, 1, 1, 16}, {15, 0, 0, 0, 32768},
        {16, 0, 0, 0, 0x10000}, {17, 0, 0, 0, 0x20000}, {18, 0, 0, 0, 0x33f00}, {0, 0, 0, 0, 0},   {19, 0, 0, 0, 0},
        {20, 0, 0, 0, 0},       {21, 0, 0, 0, 0},       {261, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassFlagsFromType(c.type, c.multiple, c.orbit, c.variable), c.mask)
            << c.type << " " << c.multiple << c.orbit << c.variable;
    }
}

TEST(ObjectRecord, UserTypes) {
    // Running past 255 catches a type cut to eight bits: 268 would then pass as 12.
    for (uint32_t type = 0; type <= 300; ++type) {
        const bool user = type == 12 || type == 13 || type == 14 || type == 18;
        EXPECT_EQ(IsUserObjectType(type), user ? 1 : 0) << type;
    }
}

TEST(ObjectRecord, ComponentIndexKeepsTheLoggedBit) {
    ObjectRecord record;
    ClearObjectRecord(&record);
    // The low seven bits hold the index plus one, so a cleared byte means no component.
    EXPECT_EQ(GetComponentIndex(&record), -1);

    record.component = 0x80;
    SetComponentIndex(&record, 1);
    // Index 1 is stored as 2, next to the logged bit: 0x80 | 0x02.
    EXPECT_EQ(record.component, 0x82);
    EXPECT_EQ(GetComponentIndex(&record), 1);

    // Index 127 wraps to "none" in seven bits; the logged bit stays.
    SetComponentIndex(&record, 127);
    EXPECT_EQ(record.component, 0x80);
    EXPECT_EQ(GetComponentIndex(&record), -1);

    // With all index bits set beforehand, the new index must replace them; merging it in would
    // leave 0x7f.
    record.component = 0x7f;
    SetComponentIndex(&record, 0);
    EXPECT_EQ(record.component, 0x01);
    EXPECT_EQ(GetComponentIndex(&record), 0);

    EXPECT_EQ(GetComponentIndex(nullptr), -1);
    SetComponentIndex(nullptr, 3);  // ignored
}

TEST(ObjectRecord, ClassFolders) {
    const char* names[] = {
        "constellations", "major solar system", "comets",           "minor planets",     "stars",
        "galaxies",       "galaxy groups",      "quasars",          "planetary nebulae", "bright nebulae",
        "dark nebulae",   "open clusters",      "globular clusters"};
    // One block of 13 names with 19 characters each, just enough for "major solar system" and its
    // terminator. A longer name needs wider slots.
    ASSERT_EQ(sizeof kObjectClassFolders, 13u * 19u);
    for (int c = 0; c < 13; ++c) EXPECT_STREQ(kObjectClassFolders[c], names[c]) << c;
}

// The class of a mask and the flag of a class, under every store's name.
TEST(ObjectRecord, ClassMappingOfEveryStore) {
    using ClassOf = int32_t (*)(uint32_t);
    using FlagOf = uint32_t (*)(int32_t);
    // Each store has its own pair of functions, but they must agree, so all five run through the
    // same cases.
    const std::pair<ClassOf, FlagOf> pairs[] = {{ClassFromFlag, FlagFromClass},
                                                {LinkClassFromFlag, LinkFlagFromClass},
                                                {ImageClassFromFlag, ImageFlagFromClass},
                                                {NoteClassFromFlag, NoteFlagFromClass},
                                                {LogClassFromFlag, LogFlagFromClass}};
    struct Case {
        uint32_t mask;
        int32_t objectClass;
    };
    // The four star bits, alone or combined, give class 4, and they win over a galaxy bit: 16 |
    // 256 is still 4. Bits of two other classes give -1, as does a mask with no known class.
    const Case cases[] = {
        {1, 0},   {2, 1},      {4, 2},        {8, 3},          {16, 4},       {256, 5},    {0x10000, 6},
        {512, 7}, {1024, 8},   {2048, 9},     {0x20000, 10},   {4096, 11},    {8192, 12},  {32768, 13},
        {160, 4}, {32, 4},     {64, 4},       {128, 4},        {16 | 256, 4}, {16384, -1}, {0x33f00, -1},
        {0, -1},  {4 | 8, -1}, {0x40000, -1}, {256 | 512, -1},
    };
    // FlagFromClass is the inverse over 0..13; other classes have no flag.
    const uint32_t flagOfClass[] = {1, 2, 4, 8, 16, 256, 0x10000, 512, 1024, 2048, 0x20000, 4096, 8192, 32768};
    for (const auto& [classOf, flagOf] : pairs) {
        for (const Case& c : cases) EXPECT_EQ(classOf(c.mask), c.objectClass) << c.mask;
        for (int32_t c = 0; c <= 13; ++c) {
            EXPECT_EQ(flagOf(c), flagOfClass[c]) << c;
            // This holds in one direction only: a star mask of 160 gives class 4, whose flag is
            // 16.
            EXPECT_EQ(classOf(flagOf(c)), c) << c;
        }
        for (int32_t c : {-1, 14, 100, INT32_MIN}) EXPECT_EQ(flagOf(c), 0u) << c;
    }
}

TEST(ObjectRecord, NoteTypeFromClass) {
    struct Case {
        int32_t objectClass, key;
        ObjectType type;
    };
    // The sign of the key chooses the user type, the catalog type or none. For key 0, classes
    // 0..12 follow the class index table, but class 13 gives 0 here although it has a flag.
    const Case cases[] = {
        // User keys: comets, minor planets and stars have their user types,
        // every other class the user deep-sky type.
        {2, 7, 13},
        {3, 7, 14},
        {4, 7, 12},
        {5, 7, 18},
        {0, 1, 18},
        {12, 1, 18},
        // Key 0: the catalog type of the class.
        {0, 0, 1},
        {1, 0, 2},
        {2, 0, 3},
        {3, 0, 4},
        {4, 0, 5},
        {5, 0, 6},
        {6, 0, 16},
        {7, 0, 7},
        {8, 0, 8},
        {9, 0, 9},
        {10, 0, 17},
        {11, 0, 10},
        {12, 0, 11},
        // No folder, no type; a negative key gives none at all.
        {13, 0, 0},
        {-1, 0, 0},
        {2, -1, 0},
        {4, INT32_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoteTypeFromClass(c.objectClass, c.key), c.type) << c.objectClass << " " << c.key;
}

}  // namespace
