// The Uranian-satellite table: loading and release.
#include "astro/uranus.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "platform/fileio.h"

namespace {

// Owns the one process-wide table of satellite coefficients: a load releases the old table, fills
// a private buffer and moves it here only after the length and finiteness checks, so the pointer
// is either null or a complete table.
std::unique_ptr<double[]> gUranianTable;

}  // namespace

int LoadUranianSatelliteTable(const char* folder) {
    FreeUranianSatelliteTable();
    const std::string path = std::string(folder ? folder : "") + "usats.bin";
    std::unique_ptr<double[]> table(new (std::nothrow) double[kUranianTableValues]);
    if (!table) return 0;
    FILE* file = PlatformFopen(path.c_str(), "rb");
    if (!file) return 0;
    const std::size_t read = std::fread(table.get(), 1, kUranianTableBytes, file);
    std::fclose(file);
    if (read != static_cast<std::size_t>(kUranianTableBytes)) return 0;
    for (int k = 0; k < kUranianTableValues; ++k) {
        if (!std::isfinite(table[k])) return 0;
    }
    gUranianTable = std::move(table);
    return 1;
}

void FreeUranianSatelliteTable() { gUranianTable.reset(); }

int IsUranianSatelliteTableLoaded() { return gUranianTable ? 1 : 0; }

// The pointer is borrowed: the next load, even a failing one, or a release frees the memory behind
// it.
const double* GetUranianSatelliteTable() { return gUranianTable.get(); }
