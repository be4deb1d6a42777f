// The conversion of 1.x objects: the fixed site and time of the designation
// look-ups (against liberfa), and the 1.x comet element set as a CometRecord,
// byte for byte at the documented offsets.
#include "shell/imports/import_objects.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "astro/constants.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;

TEST(ImportLookupContext, PalomarOnTheFirstOfJanuary2000) {
    ImportLookupContext context;
    std::memset(&context, 0x5A, sizeof context);
    BuildImportLookupContext(&context);
    // Fields of packed records are copied out before they are compared.
    const LocationRecord site = context.site;
    const double longitude = site.longitude, latitude = site.latitude, elevation = site.elevation;
    const double limit = site.limitingMagnitude, zone = site.zone;
    const double sinPhi = site.sinLatitude, cosPhi = site.cosLatitude;
    const double rhoSin = site.rhoSinPhi, rhoCos = site.rhoCosPhi;
    EXPECT_EQ(longitude, 2.0395917638805736);
    EXPECT_EQ(latitude, 0.5822418384653083);
    EXPECT_EQ(elevation, 0.0);
    EXPECT_EQ(limit, 6.5);
    EXPECT_EQ(zone, -8.0);
    EXPECT_STREQ(site.name, "Palomar Observatory");
    EXPECT_NEAR(sinPhi, 0.5498977722, 1e-10);
    EXPECT_NEAR(cosPhi, 0.8352319678, 1e-10);
    EXPECT_NEAR(rhoSin, 0.5467702383, 1e-10);
    EXPECT_NEAR(rhoCos, 0.8360786330, 1e-10);
    // The geocentric terms of the same ellipsoid (a = 6378140 m, f = 1/298.257), in Earth radii.
    double xyz[3];
    ASSERT_EQ(eraGd2gce(6378140.0, 1.0 / 298.257, 0.0, latitude, 0.0, xyz), 0);
    EXPECT_NEAR(rhoCos, xyz[0] / 6378140.0, 1e-12);
    EXPECT_NEAR(rhoSin, xyz[2] / 6378140.0, 1e-12);

    const TimeContext time = context.time;
    const double julianDay = time.date.julianDay, centuries = time.centuriesUt, deltaT = time.deltaT;
    const double gst = time.greenwichSiderealTime, lmst = time.localMeanSiderealTime;
    double djm0 = 0, djm = 0;
    ASSERT_EQ(eraCal2jd(2000, 1, 1, &djm0, &djm), 0);
    EXPECT_EQ(julianDay, djm0 + djm);
    EXPECT_EQ(julianDay, 2451544.5);
    EXPECT_NEAR(centuries, (2451544.5 - 2451545.0) / 36525.0, 1e-15);
    // Sidereal time from the built-in delta T, for the site's west longitude.
    const double gmst = eraGmst82(djm0, djm);
    EXPECT_NEAR(gst, gmst, 1e-8);
    EXPECT_NEAR(lmst, eraAnp(gmst - longitude), 1e-8);
    EXPECT_GT(deltaT, 0.0);
}

// A 1.x comet set as it lies in "comet.bin", poisoned where the map must not
// look, and the CometRecord the map must make of it.
TEST(CometRecordFromV1, EveryFieldAtItsPlaceAndEverythingElseZero) {
    V1CometFixture v1;
    v1.periodicNumber = 0;
    v1.typeLetter = 'C';
    v1.name = std::string(29, 'N');  // fills its field: no NUL
    v1.designation = "C/2000 WM1";   // all ten bytes
    v1.id = 7;
    v1.perihelionTime = 0.0123;
    v1.epoch = 0.0125;
    const float elements[7] = {0.55f, 0.9991f, 1.25f, 2.5f, 0.75f, 6.5f, 4.25f};
    std::memcpy(v1.elements, elements, sizeof elements);
    v1.scaledParameter = -1234;
    v1.reference = std::string(11, 'R');  // no NUL either
    const std::string bytes = V1CometRecordBytes(v1, true);
    V1CometRecord record;
    ASSERT_EQ(bytes.size(), sizeof record);
    std::memcpy(&record, bytes.data(), sizeof record);

    CometRecord out;
    std::memset(&out, 0xEE, sizeof out);
    CometRecordFromV1(record, &out);

    std::string expected(130, '\0');
    PutU16(expected, 0, 0);
    PutU8(expected, 2, 'C');
    PutText(expected, 3, 29, std::string(28, 'N'));
    PutText(expected, 32, 10, "C/2000 WM1");  // byte 42 and the rest of the field stay 0
    PutU16(expected, 49, 7);
    PutF64(expected, 51, 0.0123);
    PutF64(expected, 59, 0.0125);
    for (int i = 0; i < 7; ++i) PutF32(expected, 67 + 4 * i, elements[i]);
    PutU16(expected, 95, static_cast<uint16_t>(-1234));
    PutText(expected, 97, 33, std::string(10, 'R'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out), sizeof out), expected);

    // A numbered comet with short texts.
    v1.periodicNumber = 21;
    v1.typeLetter = 'P';
    v1.name = "Giacobini-Zinner";
    v1.designation = "1900 Y1";
    v1.reference = "MPC 1";
    const std::string numbered = V1CometRecordBytes(v1, true);
    std::memcpy(&record, numbered.data(), sizeof record);
    CometRecordFromV1(record, &out);
    PutU16(expected, 0, 21);
    PutU8(expected, 2, 'P');
    PutText(expected, 3, 29, "Giacobini-Zinner");
    PutText(expected, 32, 10, "1900 Y1");
    PutText(expected, 97, 33, "MPC 1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out), sizeof out), expected);
}

}  // namespace
