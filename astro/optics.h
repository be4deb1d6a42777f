// Telescope, binocular and eyepiece optics (focal values, magnification, true
// field, practical limits, telescopic limiting magnitude) and the observer
// record with its eye pupil. The records are stored byte for byte in the
// instrument and observer stores and inside log entries.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 of an OpticsBlock.
enum OpticsType : uint8_t {
    kOpticsNakedEye = 0,
    kOpticsRefractor = 1,
    kOpticsReflector = 2,          // central obstruction 0.15 of the aperture
    kOpticsSchmidtCassegrain = 3,  // central obstruction 0.35
    kOpticsBinoculars = 10,
};

constexpr int kEyepieceSlots = 70;

#pragma pack(push, 1)

// One eyepiece slot of an optical system: 60 bytes.
struct EyepieceEntry {
    double focalLength;      // 0   mm; 0 = empty slot
    double apparentField;    // 8   radians
    double barlow;           // 16  Barlow factor, 1.0 = none
    uint8_t mirrorDiagonal;  // 24  flag
    uint8_t unused;          // 25
    uint16_t poolId;         // 26  identifier in the eyepiece pool
    char name[32];           // 28  NUL-terminated
};

// One optical system (main optics, finder, binoculars or naked eye): 4,343 bytes.
struct OpticsBlock {
    uint8_t opticsType;                       // 0    OpticsType
    double aperture;                          // 1    mm
    double focalLength;                       // 9    mm
    double focalRatio;                        // 17
    uint8_t leftRight;                        // 25   image orientation flag (1 normal, 0 mirrored)
    uint8_t upDown;                           // 26   image orientation flag (1 normal, 0 flipped)
    double condition;                         // 27   optical condition 0 ... 1
    char name[65];                            // 35   NUL-terminated
    uint8_t eyepieceCount;                    // 100  slots in use (kept by the callers)
    EyepieceEntry eyepieces[kEyepieceSlots];  // 101, slot k at 101 + 60k
    double limitingMagnitude;                 // 4301 derived
    double maxMagnification;                  // 4309 practical maximum, derived
    double dawesLimit;                        // 4317 arc-seconds, derived
    uint8_t currentEyepiece;                  // 4325 index of the current slot
    double magnification;                     // 4326 with the current eyepiece (binoculars: theirs)
    double trueField;                         // 4334 radians
    uint8_t reserved;                         // 4342
};

// An observer: 84 bytes.
struct ObserverRecord {
    char name[64];      // 0   NUL-terminated
    int32_t age;        // 64  years
    double pupil;       // 68  dark-adapted pupil diameter, mm
    double experience;  // 76  0 ... 1
};

#pragma pack(pop)

static_assert(sizeof(EyepieceEntry) == 60);
static_assert(offsetof(EyepieceEntry, focalLength) == 0);
static_assert(offsetof(EyepieceEntry, apparentField) == 8);
static_assert(offsetof(EyepieceEntry, barlow) == 16);
static_assert(offsetof(EyepieceEntry, mirrorDiagonal) == 24);
static_assert(offsetof(EyepieceEntry, unused) == 25);
static_assert(offsetof(EyepieceEntry, poolId) == 26);
static_assert(offsetof(EyepieceEntry, name) == 28);

static_assert(sizeof(OpticsBlock) == 4343);
static_assert(offsetof(OpticsBlock, opticsType) == 0);
static_assert(offsetof(OpticsBlock, aperture) == 1);
static_assert(offsetof(OpticsBlock, focalLength) == 9);
static_assert(offsetof(OpticsBlock, focalRatio) == 17);
static_assert(offsetof(OpticsBlock, leftRight) == 25);
static_assert(offsetof(OpticsBlock, upDown) == 26);
static_assert(offsetof(OpticsBlock, condition) == 27);
static_assert(offsetof(OpticsBlock, name) == 35);
static_assert(offsetof(OpticsBlock, eyepieceCount) == 100);
static_assert(offsetof(OpticsBlock, eyepieces) == 101);
static_assert(offsetof(OpticsBlock, limitingMagnitude) == 4301);
static_assert(offsetof(OpticsBlock, maxMagnification) == 4309);
static_assert(offsetof(OpticsBlock, dawesLimit) == 4317);
static_assert(offsetof(OpticsBlock, currentEyepiece) == 4325);
static_assert(offsetof(OpticsBlock, magnification) == 4326);
static_assert(offsetof(OpticsBlock, trueField) == 4334);
static_assert(offsetof(OpticsBlock, reserved) == 4342);

static_assert(sizeof(ObserverRecord) == 84);
static_assert(offsetof(ObserverRecord, name) == 0);
static_assert(offsetof(ObserverRecord, age) == 64);
static_assert(offsetof(ObserverRecord, pupil) == 68);
static_assert(offsetof(ObserverRecord, experience) == 76);

// Experience levels 0 ... 4; callers take round(4 x experience).
constexpr int kExperienceLevels = 5;

// Sets type, aperture (inches, stored in mm), orientation flags and condition;
// completes focal length and ratio from whichever is given (inches; both 0
// leaves them as they were); copies the name (at most 64 characters) when
// given. 1, or 0 for a null block.
// Given: name (null keeps it); opticsType (OpticsType); apertureInches,
// inches; focalLengthInches, inches (0 = not given); focalRatio (0 = not
// given; used only without a focal length); leftRight, upDown, orientation
// flags; condition, 0 ... 1.
// Returned: block with aperture and focal length in mm; a focal ratio from a
// given focal length is focal length / aperture in inches. Returns 1, or 0
// for a null block.
int InitTelescopeOptics(OpticsBlock* block, const char* name, uint8_t opticsType, double apertureInches,
                        double focalLengthInches, double focalRatio, uint8_t leftRight, uint8_t upDown,
                        double condition);

// Fills eyepiece slot 0 ... 69: focal length (mm), apparent field (degrees,
// 0 = 40), Barlow factor (0 = 1.0), name (at most 31 characters, when given),
// mirror-diagonal flag and pool identifier. The slot count is not changed.
// 1, or 0 for a null block or a bad slot.
// Given: poolId, eyepiece-pool identifier; slot, 0 ... 69; name (null keeps
// it); focalLength, mm; apparentFieldDegrees, degrees (0 = 40); barlow,
// factor (0 = 1.0); mirrorDiagonal, flag.
// Returned: the slot filled, apparent field stored in radians. Returns 1, or
// 0 for a null block or a bad slot.
int SetEyepiece(OpticsBlock* block, uint16_t poolId, int slot, const char* name, double focalLength,
                double apparentFieldDegrees, double barlow, uint8_t mirrorDiagonal);

// Binoculars: aperture (mm), magnification, true field (degrees, 0 = the
// default for the magnification), focal ratio 1, type 10, condition 1, no
// eyepieces, both orientation flags 1; the name (at most 64 characters) when
// given. 1, or 0 (nothing changed) for a null block or a zero magnification
// or aperture.
// Given: name (null keeps it); magnification, power; aperture, mm;
// trueFieldDegrees, degrees (0 = SetDefaultBinocularField).
// Returned: block set up as binoculars, true field in radians. Returns 1, or
// 0 with the block unchanged.
int InitBinocularOptics(OpticsBlock* block, const char* name, double magnification, double aperture,
                        double trueFieldDegrees);

// Completes focal length or ratio and derives the practical maximum
// magnification, the Dawes limit and the limiting magnitude at 25x per inch.
// 1, or 0 for a null block, a zero aperture, or zero focal length and ratio.
// Given: block, aperture (mm) and focal length (mm) or focal ratio.
// Returned: the missing focal length or ratio; with A = aperture x 0.03937
// (inches): maxMagnification = 55 A, dawesLimit = 4.56 / A arc-seconds,
// limitingMagnitude by ComputeLimitingMagnitude at 25 A (no observer, m0 7.0,
// B-V 0, zenith, seeing 1"); the current magnification is left as it was.
// Returns 1 or 0.
int ComputeOpticsLimits(OpticsBlock* block);

// Magnification and true field with the eyepiece of slot; makes it current.
// 0 (nothing written) for a null block, a bad or empty slot, a focal length
// that cannot be made, or a magnification that would not be positive and finite.
// Given: block, focal length (mm; 0 = aperture x focal ratio); slot, 0 ... 69,
// its focal length (mm), Barlow factor and apparent field (radians).
// Returned: magnification = focal length / eyepiece focal length x Barlow;
// trueField = apparent field / magnification, radians (a zero apparent field
// becomes 40 degrees in the slot); the focal length made; currentEyepiece =
// slot. Returns 1, or 0 with nothing written.
int ComputeEyepieceView(OpticsBlock* block, int slot);

// The apparent field of slot from the true field and magnification. 1 or 0.
// Given: block, trueField (radians; 0 runs ComputeOpticsLimits first) and
// magnification (0 runs ComputeEyepieceView on slot first); slot, 0 ... 69.
// Returned: the slot's apparentField = true field x magnification, radians.
// Returns 1, or 0 for a null block, a bad slot, or when either stays 0.
int DeriveEyepieceApparentField(OpticsBlock* block, int slot);

// The default true field of binoculars from their magnification. 1, or 0 for
// a null block or a zero magnification.
// Given: block, magnification M.
// Returned: trueField = apparent field / M, radians, the apparent field by M:
// below 7.6: 50 degrees, below 9: 56, below 11: 59, below 20: 51, else 68.
// Returns 1 or 0.
int SetDefaultBinocularField(OpticsBlock* block);

// Faintest star visible through the block at its current magnification for
// the observer (null: pupil 6 mm, experience 0.85), the naked-eye limit m0,
// the star's B-V, the zenith angle (radians) and the seeing (arc-seconds).
// Given: block, aperture (mm), OpticsType, condition, current magnification;
// observer, pupil (mm; 0: from the age) and experience, or null; m0,
// naked-eye limiting magnitude of the sky; colorIndex, B-V, magnitudes;
// zenithAngle, radians (negative or from 89 deg 59' 30" on counts as 0);
// seeing, arc-seconds.
// Returned: stellar magnitude; m0 for a null block, the naked eye or another
// type without a model, a zero aperture or magnification, or no light left
// after transmission and condition.
// Reference: Schaefer, "Telescopic limiting magnitudes", PASP 102 (1990),
// with this system's transmission, obstruction and condition factors.
double ComputeLimitingMagnitude(const OpticsBlock* block, const ObserverRecord* observer, double m0, double colorIndex,
                                double zenithAngle, double seeing);

// Dark-adapted pupil diameter (mm) at the given age (years).
// Given: age, years.
// Returned: mm, 7.0 exp(-0.5 (0.01 age)^2).
double ComputePupilFromAge(int32_t age);

// Fills the observer record; a pupil of 0 is derived from the age. The name
// is cut to 63 characters. 1, or 0 for a null record.
// Given: name (null: empty); age, years; pupil, mm (0: ComputePupilFromAge);
// experience, 0 ... 1.
// Returned: the record filled, the name zero-padded. Returns 1 or 0.
int InitObserver(ObserverRecord* observer, const char* name, int32_t age, double pupil, double experience);

// Name of experience level 0 ... 4; "" outside that range.
// Given: level, 0 ... 4 (round(4 x experience)).
// Returned: a static string, "Novice" ... "Expert"; "" outside the range.
const char* GetExperienceName(int level);
