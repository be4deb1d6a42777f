// Telescope optics, limiting magnitude and the observer record.
#include "astro/optics.h"

#include <cmath>
#include <cstring>

#include "astro/constants.h"
#include "astro/stringutil.h"

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kInchPerMm = 0.03937;          // the factor the limits are defined with
constexpr double kDefaultApparentField = 40.0;  // degrees

// Threshold-illuminance model (Schaefer 1990).
constexpr double kC1 = 1.58e-10;
constexpr double kC2 = 0.0126;
constexpr double kExtinction = 0.3;  // 1.2 x 0.25 magnitudes per airmass
// 89 deg 59' 30": zenith angles from here on count as 0.
constexpr double kZenithLimit = 1.5706508826905636;

const char* const kExperienceNames[kExperienceLevels] = {
    "Novice", "Some experience", "Intermediate", "Very experienced", "Expert",
};

// Copies name into an N-byte field like CopyBounded, then zeros after the
// NUL so that stored records are deterministic.
template <std::size_t N>
void CopyName(char (&field)[N], const char* name) {
    CopyBounded(field, name, N);
    const std::size_t n = std::strlen(field);
    std::memset(field + n, 0, N - n);
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kEyepieceSlots; }

}  // namespace

/*
 * InitTelescopeOptics
 * Given:  name               optical system name or null (kept as it was)
 *         opticsType         OpticsType
 *         apertureInches     aperture, inches
 *         focalLengthInches  focal length, inches (0 = not given)
 *         focalRatio         focal ratio (0 = not given)
 *         leftRight, upDown  image orientation flags
 *         condition          optical condition 0 ... 1
 * Returned: block filled (aperture and focal length in mm); 1, 0 for null.
 * The focal ratio from a given focal length is taken from the inches.
 */
int InitTelescopeOptics(OpticsBlock* block, const char* name, uint8_t opticsType, double apertureInches,
                        double focalLengthInches, double focalRatio, uint8_t leftRight, uint8_t upDown,
                        double condition) {
    if (!block) return 0;
    block->aperture = apertureInches * kMmPerInch;
    block->opticsType = opticsType;
    block->condition = condition;
    block->leftRight = leftRight;
    block->upDown = upDown;
    if (focalLengthInches != 0.0) {
        block->focalLength = focalLengthInches * kMmPerInch;
        block->focalRatio = focalLengthInches / apertureInches;
    } else if (focalRatio != 0.0) {
        block->focalLength = block->aperture * focalRatio;
        block->focalRatio = focalRatio;
    }
    if (name) CopyName(block->name, name);
    return 1;
}

/*
 * SetEyepiece
 * Given:  poolId                eyepiece-pool identifier
 *         slot                  0 ... 69
 *         name                  eyepiece name or null (kept as it was)
 *         focalLength           mm
 *         apparentFieldDegrees  degrees (0 = 40)
 *         barlow                Barlow factor (0 = 1.0)
 *         mirrorDiagonal        flag
 * Returned: the slot filled, apparent field in radians; 1, 0 for a null block
 *           or a bad slot.
 */
int SetEyepiece(OpticsBlock* block, uint16_t poolId, int slot, const char* name, double focalLength,
                double apparentFieldDegrees, double barlow, uint8_t mirrorDiagonal) {
    if (!block || !ValidSlot(slot)) return 0;
    EyepieceEntry& e = block->eyepieces[slot];
    e.focalLength = focalLength;
    e.apparentField = (apparentFieldDegrees != 0.0 ? apparentFieldDegrees : kDefaultApparentField) * kDegToRad;
    e.barlow = barlow != 0.0 ? barlow : 1.0;
    if (name) CopyName(e.name, name);
    e.mirrorDiagonal = mirrorDiagonal;
    e.poolId = poolId;
    return 1;
}

/*
 * SetDefaultBinocularField
 * Given:  block->magnification
 * Returned: block->trueField = apparent field / M (radians), the apparent
 *           field by M: < 7.6: 50 deg, < 9: 56, < 11: 59, < 20: 51, else 68.
 *           1, 0 for a null block or a zero magnification.
 */
int SetDefaultBinocularField(OpticsBlock* block) {
    if (!block) return 0;
    double m = block->magnification;
    if (m == 0.0) return 0;
    double apparent = m < 7.6 ? 50.0 : m < 9.0 ? 56.0 : m < 11.0 ? 59.0 : m < 20.0 ? 51.0 : 68.0;
    block->trueField = apparent * kDegToRad / m;
    return 1;
}

/*
 * InitBinocularOptics
 * Given:  name              or null (kept as it was)
 *         magnification     power
 *         aperture          mm
 *         trueFieldDegrees  degrees (0 = default for the magnification)
 * Returned: block set up as binoculars; 1, 0 (unchanged) for a null block or
 *           a zero magnification or aperture.
 */
int InitBinocularOptics(OpticsBlock* block, const char* name, double magnification, double aperture,
                        double trueFieldDegrees) {
    if (!block || magnification == 0.0 || aperture == 0.0) return 0;
    block->aperture = aperture;
    block->magnification = magnification;
    block->focalRatio = 1.0;
    block->opticsType = kOpticsBinoculars;
    block->condition = 1.0;
    if (trueFieldDegrees != 0.0)
        block->trueField = trueFieldDegrees * kDegToRad;
    else
        SetDefaultBinocularField(block);
    if (name) CopyName(block->name, name);
    block->eyepieceCount = 0;
    block->leftRight = 1;
    block->upDown = 1;
    return 1;
}

/*
 * ComputeOpticsLimits
 * Given:  block  aperture (mm) and focal length or ratio
 * Returned: focal length or ratio completed; with A = aperture x 0.03937
 *           inches: maxMagnification = 55 A, dawesLimit = 4.56 / A arcsec,
 *           limitingMagnitude at 25 A (no observer, m0 7.0, B-V 0, zenith 0,
 *           seeing 1"); the current magnification is restored. 1 or 0.
 */
int ComputeOpticsLimits(OpticsBlock* block) {
    if (!block) return 0;
    double aperture = block->aperture;
    double focalLength = block->focalLength;
    double ratio = block->focalRatio;
    if (aperture == 0.0 || (focalLength == 0.0 && ratio == 0.0)) return 0;
    if (focalLength == 0.0)
        block->focalLength = aperture * ratio;
    else if (ratio == 0.0)
        block->focalRatio = focalLength / aperture;

    double inches = aperture * kInchPerMm;
    block->maxMagnification = 55.0 * inches;
    block->dawesLimit = 4.56 / inches;

    double saved = block->magnification;
    block->magnification = 25.0 * inches;
    block->limitingMagnitude = ComputeLimitingMagnitude(block, nullptr, 7.0, 0.0, 0.0, 1.0);
    block->magnification = saved;
    return 1;
}

/*
 * ComputeEyepieceView
 * Given:  slot  0 ... 69, a filled eyepiece slot
 * Returned: magnification = focal length / eyepiece focal length x Barlow,
 *           trueField = apparent field / magnification (a zero apparent field
 *           becomes 40 deg in the slot), current eyepiece = slot; a zero focal
 *           length is made from aperture x ratio. 1, or 0 with nothing written.
 */
int ComputeEyepieceView(OpticsBlock* block, int slot) {
    if (!block || !ValidSlot(slot)) return 0;
    EyepieceEntry& e = block->eyepieces[slot];
    double eyepieceFocal = e.focalLength;
    if (eyepieceFocal == 0.0) return 0;
    double focalLength = block->focalLength;
    if (focalLength == 0.0) {
        focalLength = block->aperture * block->focalRatio;
        if (focalLength == 0.0) return 0;
    }
    double magnification = focalLength / eyepieceFocal * e.barlow;
    // A stored Barlow factor of 0 (or other nonsense) would give a field of
    // infinity or a negative power: leave the block as it is.
    if (!(magnification > 0.0) || !std::isfinite(magnification)) return 0;

    block->focalLength = focalLength;
    block->magnification = magnification;
    if (e.apparentField == 0.0) e.apparentField = kDefaultApparentField * kDegToRad;
    block->trueField = e.apparentField / magnification;
    block->currentEyepiece = static_cast<uint8_t>(slot);
    return 1;
}

/*
 * DeriveEyepieceApparentField
 * Given:  slot  0 ... 69
 * Returned: the slot's apparent field = true field x magnification, running
 *           ComputeOpticsLimits when the true field is 0 and
 *           ComputeEyepieceView when the magnification is 0. 1, or 0 when
 *           either stays 0.
 */
int DeriveEyepieceApparentField(OpticsBlock* block, int slot) {
    if (!block || !ValidSlot(slot)) return 0;
    if (block->trueField == 0.0) ComputeOpticsLimits(block);
    if (block->magnification == 0.0) ComputeEyepieceView(block, slot);
    double trueField = block->trueField;
    double magnification = block->magnification;
    if (trueField == 0.0 || magnification == 0.0) return 0;
    block->eyepieces[slot].apparentField = trueField * magnification;
    return 1;
}

/*
 * ComputeLimitingMagnitude
 * Given:  block        aperture D (mm), OpticsType, condition c, current
 *                      magnification M
 *         observer     pupil P (0: from the age) and experience E, or null
 *                      (P = 6 mm, E = 0.85)
 *         m0           naked-eye limiting magnitude of the sky
 *         colorIndex   B-V of the star
 *         zenithAngle  radians (>= 89 deg 59' 30" or negative counts as 0)
 *         seeing       arc-seconds
 * Returned: faintest visible stellar magnitude; m0 for a type without a model
 *           (the naked eye) and where the model has no value (M or D of 0,
 *           or no light left after transmission and condition).
 * Model: Schaefer, "Telescopic limiting magnitudes", PASP 102 (1990), with
 *        the transmission, obstruction and condition factors of this system.
 */
double ComputeLimitingMagnitude(const OpticsBlock* block, const ObserverRecord* observer, double m0, double colorIndex,
                                double zenithAngle, double seeing) {
    if (!block) return m0;
    const double d = block->aperture;
    const double m = block->magnification;
    const double c = block->condition;

    double pupil = 6.0;
    double experience = 0.85;
    if (observer) {
        pupil = observer->pupil;
        if (pupil == 0.0) pupil = ComputePupilFromAge(observer->age);
        experience = observer->experience;
    }

    double z = zenithAngle;
    if (!(z >= 0.0 && z < kZenithLimit)) z = 0.0;

    double obstruction;
    double tc;
    switch (block->opticsType) {
        case kOpticsRefractor:
            obstruction = 0.0;
            tc = std::pow(0.99, 4);
            break;
        case kOpticsReflector:
            obstruction = 0.15 * d;
            tc = 0.7 * 0.7;
            break;
        case kOpticsSchmidtCassegrain:
            obstruction = 0.35 * d;
            tc = 0.693 * 0.693;
            break;
        case kOpticsBinoculars:
            obstruction = 0.0;
            tc = std::pow(0.99, 6);
            break;
        default: return m0;
    }
    if (d == 0.0 || m == 0.0 || !std::isfinite(m)) return m0;
    const double transmission = tc * (1.0 - (obstruction / d) * (obstruction / d)) * std::pow(0.99, 4) - 0.08 * c;
    if (!(transmission > 0.0)) return m0;

    const double k = kExtinction;
    const double airmass = 1.0 / std::cos(z);

    const double fb = std::sqrt(2.0);
    const double fe = std::pow(10.0, 0.4 * k * airmass);
    const double ft = 1.0 / transmission;
    const double fp = pupil >= d / m ? 1.0 : (pupil * m / d) * (pupil * m / d);
    const double fa = (pupil / d) * (pupil / d);
    const double fm = m * m;
    const double fr = 2.0 * seeing * m > 900.0 ? std::sqrt(2.0 * seeing * m / 900.0) : 1.0;
    const double fc = std::pow(10.0, 0.4 * (0.5 * colorIndex - 1.0));

    double sky;
    double fs;
    if (m0 < 7.0 - k) {
        double t = std::pow(10.0, 0.2 * (8.68 - k - m0)) - 1.0;
        sky = 39.7 * t * t;
        fs = 1.0;
    } else {
        sky = 54.0;
        fs = std::pow(10.0, 0.4 * (7.0 - k - m0));
    }
    sky *= 1.0 + 0.5 * z * z;

    const double bs = sky / (fb * ft * fp * fa * fm * fc);
    const double root = 1.0 + std::sqrt(kC2 * bs);
    const double threshold = kC1 * root * root;
    const double illuminance = threshold * fb * fe * ft * fp * fa * fr * fc * fs;

    double result = -16.57 - 2.5 * std::log10(illuminance);
    return result + 1.28 * experience - 0.8;
}

/*
 * ComputePupilFromAge
 * Given:  age  years
 * Returned: dark-adapted pupil diameter, mm: 7.0 exp(-0.5 (0.01 age)^2).
 */
double ComputePupilFromAge(int32_t age) {
    double a = 0.01 * age;
    return 7.0 * std::exp(-0.5 * a * a);
}

/*
 * InitObserver
 * Given:  name        at most 63 characters are kept (null: empty)
 *         age         years
 *         pupil       mm, 0 to derive it from the age
 *         experience  0 ... 1
 * Returned: the record filled; 1, 0 for a null record.
 */
int InitObserver(ObserverRecord* observer, const char* name, int32_t age, double pupil, double experience) {
    if (!observer) return 0;
    CopyName(observer->name, name);
    observer->age = age;
    observer->experience = experience;
    observer->pupil = pupil != 0.0 ? pupil : ComputePupilFromAge(age);
    return 1;
}

const char* GetExperienceName(int level) {
    if (level < 0 || level >= kExperienceLevels) return "";
    return kExperienceNames[level];
}
