// Photometric and illumination arithmetic of the solar-system bodies: so far
// the angular radii of the Earth's shadow at the Moon's distance.
#pragma once

// Angular radii of the Earth's umbra and penumbra at the Moon's distance,
// with the classical 2 per cent enlargement for the atmosphere (Meeus,
// Astronomical Algorithms, ch. 54).
// Given: sunDistance and moonDistance, AU; sunSemidiameter, rad.
// Returned: umbra and penumbra radii, rad. Nothing when an output is null.
void ComputeEarthShadowRadii(double sunDistance, double moonDistance, double sunSemidiameter,
                             double* umbraRadius, double* penumbraRadius);
