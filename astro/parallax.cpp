// Diurnal parallax corrections.
#include "astro/parallax.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/numeric.h"

namespace {

// The Earth's equatorial horizontal parallax at 1 AU (8.794"), radians.
constexpr double kSolarParallax = 0.00004263451511677259;

// Zero, negative, NaN and infinite distances all fail, so callers leave the place unchanged
// instead of dividing by them.
bool UsableDistance(double distance) { return std::isfinite(distance) && distance > 0.0; }

}  // namespace

void ApplyParallaxRigorous(const LocationRecord* site, const TimeContext* context, double sinParallax,
                           double* rightAscension, double* declination) {
    if (!site || !context || !rightAscension || !declination) return;
    // The hour angle is left unreduced because it enters only through its sine and cosine.
    const double h = context->localApparentSiderealTime - *rightAscension;
    const double delta = *declination;
    const double rhoCos = site->rhoCosPhi;
    const double rhoSin = site->rhoSinPhi;
    const double q = std::cos(delta) - rhoCos * sinParallax * std::cos(h);
    const double dAlpha = std::atan(-rhoCos * sinParallax * std::sin(h) / q);
    *rightAscension = *rightAscension + dAlpha;
    *declination = std::atan(std::cos(dAlpha) * (std::sin(delta) - rhoSin * sinParallax) / q);
}

void ApplyParallaxApprox(const LocationRecord* site, const TimeContext* context, double distanceAu,
                         double* rightAscension, double* declination) {
    if (!site || !context || !rightAscension || !declination) return;
    if (!UsableDistance(distanceAu)) return;
    // The angle stands in for its sine here; at 0.1 AU it is 0.000426 rad, about 88".
    const double p = kSolarParallax / distanceAu;
    const double h = context->localApparentSiderealTime - *rightAscension;
    // Hour angle and declination are copied before either output is written, so both corrections
    // start from the geocentric place.
    const double delta = *declination;
    const double rhoCos = site->rhoCosPhi;
    const double rhoSin = site->rhoSinPhi;
    const double cosD = std::cos(delta);
    if (cosD != 0.0) *rightAscension = *rightAscension - p * rhoCos * std::sin(h) / cosD;
    *declination = delta - p * (rhoSin * cosD - rhoCos * std::cos(h) * std::sin(delta));
}

void ApplyParallax(const LocationRecord* site, const TimeContext* context, double distanceAu, double* rightAscension,
                   double* declination) {
    if (!site || !context || !rightAscension || !declination) return;
    // The rigorous branch passes on only a sine, so the distance has to be checked before the
    // division below.
    if (!UsableDistance(distanceAu)) return;
    // At the limit p is about 0.00085 rad (176"), and the neglected terms, of order p squared, are
    // near 0.15" away from the poles.
    if (distanceAu > kRigorousParallaxLimit) {
        ApplyParallaxApprox(site, context, distanceAu, rightAscension, declination);
    } else {
        ApplyParallaxRigorous(site, context, std::sin(0.000042634515 / distanceAu), rightAscension, declination);
    }
}

void ComputeTopocentricPlace(const LocationRecord* site, const TimeContext* context, double sinParallax,
                             double* rightAscension, double* declination, double* distance) {
    if (!site || !context || !rightAscension || !declination) return;
    const double last = context->localApparentSiderealTime;
    const double h = last - *rightAscension;
    const double delta = *declination;
    // Components are in units of the geocentric distance. The site lies in its own meridian plane,
    // so this one, perpendicular to that plane, needs no site term.
    const double a = std::cos(delta) * std::sin(h);
    const double b = std::cos(delta) * std::cos(h) - site->rhoCosPhi * sinParallax;
    const double c = std::sin(delta) - site->rhoSinPhi * sinParallax;
    // Ratio of topocentric to geocentric distance. With H = 0, dec = 0, rho cos phi' = 1 and
    // sinParallax = 0.0166, b and q are 0.9834, so 384400 km becomes about 378019 km.
    const double q = std::sqrt(a * a + b * b + c * c);
    double alpha = NormalizeAngle(last - SafeAtan2(a, b), kTwoPi);
    // Keeps the range half-open should rounding yield a full turn.
    if (alpha >= kTwoPi) alpha = 0.0;
    *rightAscension = alpha;
    *declination = SafeAsin(c / q);
    if (distance) *distance = *distance * q;
}
