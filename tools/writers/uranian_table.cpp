/*
 * Fills a table of 253 doubles for four satellites on circular orbits and writes it as raw memory,
 * 2,024 bytes in the machine's own byte order.
 */
#include "tools/writers/uranian_table.h"

#include <cstring>
#include <string>

#include "tools/writers/testdir.h"

namespace ferrimo::test {

std::array<double, 253> CircularUranianTable() {
    std::array<double, 253> v{};
    v[0] = kUranianMu;
    for (int k = 0; k < 4; ++k) {
        v[1 + k] = kUranianMass[k];
        v[5 + 4 * k] = kUranianMeanMotion[k] * 1e6;
        v[53 + 6 * k] = 1e6 * (0.5 + k);
        v[54 + 6 * k] = kUranianMeanMotion[k] * 1e6;
        for (int j = 0; j < 6; ++j) v[149 + 6 * k + j] = 1000.0 + j;
        for (int j = 0; j < 3; ++j) v[209 + 3 * k + j] = 2000.0 + j;
        // The last write, at k = 3, lands on index 252, the end of the array.
        v[249 + k] = kUranianV10[k];
    }
    return v;
}

bool WriteUranianTable(const std::filesystem::path& folder, const double values[253]) {
    std::string bytes(253 * sizeof(double), '\0');
    std::memcpy(bytes.data(), values, bytes.size());
    return WriteFileBytes(folder / "usats.bin", bytes);
}

}  // namespace ferrimo::test
