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
int InitTelescopeOptics(OpticsBlock* block, const char* name, uint8_t opticsType, double apertureInches,
                        double focalLengthInches, double focalRatio, uint8_t leftRight, uint8_t upDown,
                        double condition);

// Fills eyepiece slot 0 ... 69: focal length (mm), apparent field (degrees,
// 0 = 40), Barlow factor (0 = 1.0), name (at most 31 characters, when given),
// mirror-diagonal flag and pool identifier. The slot count is not changed.
// 1, or 0 for a null block or a bad slot.
int SetEyepiece(OpticsBlock* block, uint16_t poolId, int slot, const char* name, double focalLength,
                double apparentFieldDegrees, double barlow, uint8_t mirrorDiagonal);

// Binoculars: aperture (mm), magnification, true field (degrees, 0 = the
// default for the magnification), focal ratio 1, type 10, condition 1, no
// eyepieces, both orientation flags 1; the name (at most 64 characters) when
// given. 1, or 0 (nothing changed) for a null block or a zero magnification
// or aperture.
int InitBinocularOptics(OpticsBlock* block, const char* name, double magnification, double aperture,
                        double trueFieldDegrees);

// Completes focal length or ratio and derives the practical maximum
// magnification, the Dawes limit and the limiting magnitude at 25x per inch.
// 1, or 0 for a null block, a zero aperture, or zero focal length and ratio.
int ComputeOpticsLimits(OpticsBlock* block);

// Magnification and true field with the eyepiece of slot; makes it current.
// 0 (nothing written) for a null block, a bad or empty slot, a focal length
// that cannot be made, or a magnification that would not be positive and finite.
int ComputeEyepieceView(OpticsBlock* block, int slot);

// The apparent field of slot from the true field and magnification. 1 or 0.
int DeriveEyepieceApparentField(OpticsBlock* block, int slot);

// The default true field of binoculars from their magnification. 1, or 0 for
// a null block or a zero magnification.
int SetDefaultBinocularField(OpticsBlock* block);

// Faintest star visible through the block at its current magnification for
// the observer (null: pupil 6 mm, experience 0.85), the naked-eye limit m0,
// the star's B-V, the zenith angle (radians) and the seeing (arc-seconds).
double ComputeLimitingMagnitude(const OpticsBlock* block, const ObserverRecord* observer, double m0, double colorIndex,
                                double zenithAngle, double seeing);

// Dark-adapted pupil diameter (mm) at the given age (years).
double ComputePupilFromAge(int32_t age);

// Fills the observer record; a pupil of 0 is derived from the age. The name
// is cut to 63 characters. 1, or 0 for a null record.
int InitObserver(ObserverRecord* observer, const char* name, int32_t age, double pupil, double experience);

// Name of experience level 0 ... 4; "" outside that range.
const char* GetExperienceName(int level);
