#include "catalogs/supplemental.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "catalogs/access.h"
#include "files/fields.h"

namespace {

constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr double kAngleUnits = 2147483647.0;  // a full circle
constexpr std::size_t kNameMax = kSupplementalStarNameSize - 1;

// Rounds half away from zero (0.5 added when the product is greater than 0,
// else subtracted), truncates toward zero, and keeps the result within
// [low, high] so that no conversion is made from a value outside its type.
// NaN gives 0.
int32_t PackScaled(double product, int32_t low, int32_t high) {
    if (std::isnan(product)) return 0;
    const double rounded = product > 0.0 ? product + 0.5 : product - 0.5;
    if (rounded >= static_cast<double>(high)) return high;
    if (rounded <= static_cast<double>(low)) return low;
    return static_cast<int32_t>(rounded);
}

int32_t PackAngle(double radians) {
    return PackScaled(radians * kInverseTwoPi * kAngleUnits, -2147483647, 2147483647);
}

}  // namespace

void PackSupplementalStar(SupplementalStarRecord* out, const char* name, double rightAscension,
                          double declination, double magnitude) {
    if (!out) return;
    if (!name) name = "";
    ferrimo::CopyToField(out->name, std::string_view(name, strnlen(name, kNameMax)));
    out->rightAscension = PackAngle(rightAscension);
    out->declination = PackAngle(declination);
    out->magnitude = static_cast<int16_t>(PackScaled(magnitude * 100.0, -32768, 32767));
}

void UnpackSupplementalStar(const SupplementalStarRecord* record, char* name,
                            double* rightAscension, double* declination, double* magnitude) {
    if (!record) return;
    if (name) {
        const std::size_t n = strnlen(record->name, kNameMax);
        std::memcpy(name, record->name, n);
        name[n] = '\0';
    }
    if (rightAscension) *rightAscension = BinaryAngleToRadians(record->rightAscension);
    if (declination) *declination = BinaryAngleToRadians(record->declination);
    if (magnitude) *magnitude = record->magnitude * 0.01;
}
