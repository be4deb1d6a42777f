#include "stores/horizons.h"

#include <cmath>
#include <cstring>
#include <string>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "astro/riseset.h"
#include "astro/stringutil.h"
#include "files/change/storefile.h"
#include "files/fileutil.h"

namespace {

constexpr double kSiderealRate = 0.9972696632424821;      // solar hours per sidereal hour
constexpr double kDefaultAltitude = 0.17453292519943295;  // 10 degrees
constexpr int kSegments = kHorizonPointCount - 1;
constexpr int kSouthPoint = 30;

// The profile path of a site: the name (read as the 32 characters of a site's
// name field at most) made file-safe.
std::string HorizonPath(const char* siteName) {
    char encoded[sizeof(LocationRecord{}.name)];
    CopyBounded(encoded, siteName, sizeof encoded);
    EncodeFileName(encoded);
    return std::string(kHorizonFolder) + "/" + encoded + ".bin";
}

int64_t TableOffset(int table) { return table ? static_cast<int64_t>(kHorizonTableBytes) : 0; }

int EnsureHorizonFolder() {
    if (FileExists(kHorizonFolder)) return 1;
    return StoreMakeFolder(kHorizonFolder);
}

// Declination of the sky point at azimuth (from north) and altitude, the
// altitude raised by the site's dip (zero or negative).
double HorizonDeclination(const LocationRecord& site, double azimuth, double altitude) {
    const double h = altitude + site.horizonDip;
    return SafeAsin(site.sinLatitude * std::sin(h) - site.cosLatitude * std::cos(h) * std::cos(azimuth + kPi));
}

// What the crossing search finds for one declination.
enum class Crossing { kCrosses, kCircumpolar, kNeverRises };

struct CrossingResult {
    Crossing kind = Crossing::kNeverRises;
    double riseHours = 0.0;  // hour angle (hours) of the rising crossing
    double setHours = 0.0;   // hour angle (hours) of the setting crossing
};

// Hour angle (hours) of the point where the declination crosses segment i.
double CrossingHourAngle(const LocationRecord& site, const HorizonPoint* profile, int i, double declination) {
    const HorizonPoint& p = profile[i];
    const HorizonPoint& q = profile[i + 1];
    const double span = q.declination - p.declination;
    // A segment of one declination holds the crossing at its first point.
    const double t = span != 0.0 ? (declination - p.declination) / span : 0.0;
    const double altitude = p.altitude + t * (q.altitude - p.altitude) + site.horizonDip;
    const double azimuthFromSouth = NormalizeAngle(p.azimuth + t * kHorizonStep + kPi, kTwoPi);
    return HorizonPointHourAngle(&site, azimuthFromSouth, altitude);
}

// The one crossing search: segments whose end declinations enclose the given
// one (both ends included); the first found is the rising crossing, the last
// the setting one. With fewer than two the circumpolar rule decides.
CrossingResult SearchCrossings(const LocationRecord& site, const HorizonPoint* profile, double declination) {
    int crossings = 0;
    int rising = -1;
    int setting = -1;
    double greatest = profile[0].declination;
    double smallest = profile[0].declination;
    for (int i = 0; i < kSegments; ++i) {
        const double a = profile[i].declination;
        const double b = profile[i + 1].declination;
        const bool encloses = (a <= declination && declination <= b) || (b <= declination && declination <= a);
        if (encloses) {
            if (crossings == 0) {
                rising = i;
            } else {
                setting = i;
            }
            ++crossings;
        }
        if (a > greatest) greatest = a;
        if (a < smallest) smallest = a;
    }
    CrossingResult result;
    if (crossings < 2) {
        const double latitude = site.latitude;
        const bool north = latitude > 0.0 && declination > greatest && profile[0].altitude < latitude;
        const bool south = latitude < 0.0 && declination < smallest &&
                           profile[kSouthPoint].altitude < std::fabs(latitude);
        result.kind = north || south ? Crossing::kCircumpolar : Crossing::kNeverRises;
        return result;
    }
    result.kind = Crossing::kCrosses;
    result.riseHours = CrossingHourAngle(site, profile, rising, declination);
    result.setHours = CrossingHourAngle(site, profile, setting, declination);
    return result;
}

// Clock time of a crossing at hour angle crossingHours, for an object at
// hourAngle (radians) at clock time clock.
double CrossingTime(double hourAngle, double clock, double crossingHours) {
    double time = clock - (hourAngle * kRadToHour - crossingHours) * kSiderealRate;
    WrapHours(&time);
    return time;
}

}  // namespace

// ---- Files ----

StoreStream OpenHorizonFile(const char* siteName) {
    if (!siteName || !EnsureHorizonFolder()) return nullptr;
    const std::string path = HorizonPath(siteName);
    if (!FileExists(path.c_str())) return nullptr;
    return StoreOpen(path.c_str(), "r+b");
}

int HorizonFileExists(const char* siteName) {
    if (!siteName) return 0;
    return FileExists(HorizonPath(siteName).c_str()) ? 1 : 0;
}

int DeleteHorizonFile(const char* siteName) {
    if (!siteName) return 0;
    const std::string path = HorizonPath(siteName);
    if (!FileExists(path.c_str())) return 0;
    return StoreRemove(path.c_str());
}

int CreateDefaultHorizonProfile(const LocationRecord* site) {
    if (!site || !EnsureHorizonFolder()) return 0;
    HorizonProfile points;
    for (int i = 0; i < kSegments; ++i) {
        points[i].azimuth = i * kHorizonStep;
        points[i].altitude = kDefaultAltitude;
        points[i].declination = kPi;  // computed below
    }
    points[kSegments] = points[0];

    // The new profile is built in "user/horizon.tmp" and renamed over the old
    // one only when it is whole, so a failure leaves the old profile.
    StoreReplacement replacement;
    FILE* file = StoreBeginReplace(&replacement, HorizonPath(site->name).c_str(), kHorizonTempPath);
    if (!file) return 0;
    if (!WriteHorizonTable(file, points, 0)) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    // A profile whose declinations cannot be computed keeps pi in them.
    ComputeHorizonDeclinations(file, site);
    return StoreCommitReplace(&replacement);
}

int ReadHorizonTable(FILE* file, HorizonPoint* points, int table) {
    if (!file || !points) return 0;
    return StoreReadAt(file, TableOffset(table), points, kHorizonTableBytes);
}

int WriteHorizonTable(FILE* file, const HorizonPoint* points, int table) {
    if (!file || !points) return 0;
    return StoreOverwrite(file, TableOffset(table), points, kHorizonTableBytes);
}

int ComputeHorizonDeclinations(FILE* file, const LocationRecord* site) {
    if (!file || !site) return 0;
    HorizonProfile points;
    if (!ReadHorizonTable(file, points, 0)) return 0;
    for (HorizonPoint& point : points) {
        point.declination = HorizonDeclination(*site, point.azimuth, point.altitude);
    }
    return WriteHorizonTable(file, points, 0);
}

int LoadHorizonProfile(const LocationRecord* site, HorizonPoint* points) {
    if (!site || !points) return 0;
    StoreStream file = OpenHorizonFile(site->name);
    if (!file) return 0;
    // Read aside, so that a short file leaves the caller's "no profile" mark.
    HorizonProfile read;
    const int ok = ReadHorizonTable(file.get(), read, 0);
    StoreClose(file);
    if (!ok) return 0;
    std::memcpy(points, read, sizeof read);
    return 1;
}

int CompareHorizonPointDeclination(const HorizonPoint* a, const HorizonPoint* b) {
    if (!a || !b) return 0;
    const double da = a->declination;
    const double db = b->declination;
    if (da > db) return 1;
    if (da < db) return -1;
    return 0;
}

// ---- Questions ----

double HorizonPointHourAngle(const LocationRecord* site, double azimuthFromSouth, double altitude) {
    if (!site) return 0.0;
    const double cosH = std::cos(altitude);
    if (cosH == 0.0) return 0.0;
    double h = SafeAtan2(std::sin(azimuthFromSouth), std::cos(azimuthFromSouth) * site->sinLatitude +
                                                         std::sin(altitude) / cosH * site->cosLatitude);
    h = NormalizeAngle(h, kTwoPi);
    if (h > kPi) h -= kTwoPi;
    return h * kRadToHour;
}

namespace {

// The clock times at which the declination circle crosses the profile,
// written where rise and set are not null: 1 with both times; 0 circumpolar
// (0.0); -1 never rises (`never`).
int CrossingTimes(const LocationRecord& site, double declination, const HorizonPoint* profile, double hourAngle,
                  double clock, double never, double* rise, double* set) {
    const CrossingResult found = SearchCrossings(site, profile, declination);
    double riseTime = 0.0, setTime = 0.0;
    int result = 1;
    switch (found.kind) {
        case Crossing::kCircumpolar: result = 0; break;
        case Crossing::kNeverRises:
            riseTime = setTime = never;
            result = -1;
            break;
        case Crossing::kCrosses:
            riseTime = CrossingTime(hourAngle, clock, found.riseHours);
            setTime = CrossingTime(hourAngle, clock, found.setHours);
            break;
    }
    if (rise) *rise = riseTime;
    if (set) *set = setTime;
    return result;
}

}  // namespace

int FindHorizonRiseSet(const LocationRecord* site, double declination, const HorizonPoint* profile, double hourAngle,
                       double clock, double* rise, double* set) {
    if (!site || !profile || !rise || !set) return 0;
    return CrossingTimes(*site, declination, profile, hourAngle, clock, -2.0, rise, set);
}

int FindHorizonRise(const LocationRecord* site, double declination, const HorizonPoint* profile, double hourAngle,
                    double clock, double* rise) {
    if (!site || !profile || !rise) return 0;
    return CrossingTimes(*site, declination, profile, hourAngle, clock, -1.0, rise, nullptr);
}

int FindHorizonSet(const LocationRecord* site, double declination, const HorizonPoint* profile, double hourAngle,
                   double clock, double* set) {
    if (!site || !profile || !set) return 0;
    return CrossingTimes(*site, declination, profile, hourAngle, clock, -1.0, nullptr, set);
}

int IsAboveHorizonAtHourAngle(const LocationRecord* site, double declination, const HorizonPoint* profile,
                              double hourAngle) {
    if (!site || !profile) return 0;
    const CrossingResult found = SearchCrossings(*site, profile, declination);
    if (found.kind == Crossing::kCircumpolar) return 1;
    if (found.kind == Crossing::kNeverRises) return 0;
    const double hours = hourAngle * kRadToHour;
    if (hours > 0.0) return hours <= found.setHours ? 1 : 0;  // west of the meridian
    return hours >= found.riseHours ? 1 : 0;
}

int IsAboveHorizonProfile(const LocationRecord* site, double hourAngle, double declination, double altitude,
                          const HorizonPoint* profile) {
    if (!site || !profile) return 0;
    const double azimuth = NormalizeAngle(ComputeAzimuth(site, hourAngle, declination) - kPi, kTwoPi);
    if (!std::isfinite(azimuth)) return 0;
    int i = static_cast<int>(azimuth / kHorizonStep);
    if (i > kSegments - 1) i = kSegments - 1;
    if (i < 0) i = 0;
    const int j = i == kSegments - 1 ? 0 : i + 1;
    const double a0 = profile[i].altitude;
    const double a1 = profile[j].altitude;
    const double profileAltitude = a0 + (azimuth - profile[i].azimuth) / kHorizonStep * (a1 - a0);
    return profileAltitude <= altitude - site->horizonDip ? 1 : 0;
}
