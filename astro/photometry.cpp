// Photometry and illumination of the solar-system bodies.
#include "astro/photometry.h"

#include "astro/numeric.h"

namespace {

// The Earth's equatorial radius, AU.
constexpr double kEarthRadiusAu = 4.263521265e-05;

}  // namespace

void ComputeEarthShadowRadii(double sunDistance, double moonDistance, double sunSemidiameter,
                             double* umbraRadius, double* penumbraRadius) {
    if (!umbraRadius || !penumbraRadius) return;
    const double moonParallax = 0.99834 * SafeAsin(kEarthRadiusAu / moonDistance);
    const double sunParallax = SafeAsin(kEarthRadiusAu / sunDistance);
    *umbraRadius = 1.02 * (moonParallax + sunParallax - sunSemidiameter);
    *penumbraRadius = 1.02 * (moonParallax + sunParallax + sunSemidiameter);
}
