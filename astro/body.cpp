// Body and satellite names behind the name references of the body record.
#include "astro/body.h"

namespace {

// One constant block: twelve 13-byte body names, then the satellites of Mars
// (2 x 7 bytes), Jupiter (4 x 9), Saturn (8 x 10), Uranus (4 x 8), Neptune (7)
// and Pluto (7), each name zero-padded to its width.
constexpr char kNameBlock[] =
    "Sun\0\0\0\0\0\0\0\0\0\0"
    "Mercury\0\0\0\0\0\0"
    "Venus\0\0\0\0\0\0\0\0"
    "Earth\0\0\0\0\0\0\0\0"
    "Mars\0\0\0\0\0\0\0\0\0"
    "Jupiter\0\0\0\0\0\0"
    "Saturn\0\0\0\0\0\0\0"
    "Uranus\0\0\0\0\0\0\0"
    "Neptune\0\0\0\0\0\0"
    "Pluto\0\0\0\0\0\0\0\0"
    "Moon\0\0\0\0\0\0\0\0\0"
    "Earth Shadow\0"
    "Phobos\0"
    "Deimos\0"
    "Io\0\0\0\0\0\0\0"
    "Europa\0\0\0"
    "Ganymede\0"
    "Callisto\0"
    "Mimas\0\0\0\0\0"
    "Enceladus\0"
    "Tethys\0\0\0\0"
    "Dione\0\0\0\0\0"
    "Rhea\0\0\0\0\0\0"
    "Titan\0\0\0\0\0"
    "Hyperion\0\0"
    "Iapetus\0\0\0"
    "Ariel\0\0\0"
    "Umbriel\0"
    "Titania\0"
    "Oberon\0\0"
    "Triton\0"
    "Charon";  // the literal's own NUL completes the last 7-byte field

constexpr std::size_t kBodyNameWidth = 13;
constexpr std::size_t kBlockSize = sizeof(kNameBlock);

// Satellite tables by planet: first byte offset, width, count.
struct SatelliteTable {
    int planet;
    std::size_t offset;
    std::size_t width;
    int count;
};
constexpr SatelliteTable kSatelliteTables[] = {{kBodyMars, 156, 7, 2},    {kBodyJupiter, 170, 9, 4},
                                               {kBodySaturn, 206, 10, 8}, {kBodyUranus, 286, 8, 4},
                                               {kBodyNeptune, 318, 7, 1}, {kBodyPluto, 325, 7, 1}};

static_assert(kBlockSize == 332);

}  // namespace

const char* GetBodyName(int body) {
    if (body < 0 || body >= kBodyCount) return nullptr;
    return kNameBlock + static_cast<std::size_t>(body) * kBodyNameWidth;
}

uint32_t BodyNameRef(int body) {
    if (body < 0 || body >= kBodyCount) return 0;
    return static_cast<uint32_t>(1 + static_cast<std::size_t>(body) * kBodyNameWidth);
}

uint32_t SatelliteNameRef(int planet, int k) {
    for (const SatelliteTable& table : kSatelliteTables) {
        if (table.planet != planet) continue;
        if (k < 0 || k >= table.count) return 0;
        return static_cast<uint32_t>(1 + table.offset + static_cast<std::size_t>(k) * table.width);
    }
    return 0;
}

const char* ResolveNameRef(uint32_t ref) {
    if (ref == 0 || ref > kBlockSize - 1) return nullptr;
    return kNameBlock + (ref - 1);
}
