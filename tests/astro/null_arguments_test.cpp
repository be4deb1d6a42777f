// Every time, coordinate, precession, rise/set and parallax routine with a
// null pointer: the documented result and nothing written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/parallax.h"
#include "astro/precession.h"
#include "astro/riseset.h"
#include "astro/timecontext.h"
#include "tests/astro/context_fixtures.h"

// Calls the routines with null pointers and checks that each refuses in its own way: a result of
// 0, -1, -2 or kNoValue, or simply returning when it is void. One valid site, context, precession
// record and body are built first, so the null argument is the reason for the refusal. The cases
// are closures in a table, run by the loop at the end. They share three output variables, whose
// values must survive every call, so a stray write in one case also fails the later cases that
// check them; start with the first failure reported.
TEST(NullArguments, EveryInterface) {
    LocationRecord siteValue = ferrimo::test::MakeSite(10.0, 45.0);
    TimeContext ctxValue = ferrimo::test::MakeContext(2451545.0, 2000.0, 0.0, siteValue);
    PrecessionRecord precValue;
    // The record has to be filled before the precession cases use it, because they pass it as the
    // valid argument next to a null output.
    InitPrecession(&precValue, 0.0, 1.0, 1, 1);
    BodyPosition bodyValue;
    // Fields not set below then hold zero instead of indeterminate values.
    std::memset(&bodyValue, 0, sizeof bodyValue);
    bodyValue.body = kBodyMoon;
    bodyValue.geoDistance = 384400.0;
    const LocationRecord* site = &siteValue;
    const TimeContext* ctx = &ctxValue;
    const PrecessionRecord* prec = &precValue;

    // The output values that must stay as they are.
    double a = 0.5, b = 0.25, c = 0.125;
    // Captured by reference, the variables are read afresh at each call. The three values are
    // exact in binary, so plain equality is enough to detect a write.
    auto untouched = [&] { return a == 0.5 && b == 0.25 && c == 0.125; };

    struct Case {
        std::string what;
        // std::function gives closures with different captures one common type, so they fit in the
        // same table.
        std::function<bool()> call;  // true when the result is the documented one
    };
    const std::vector<Case> cases = {
        {"ComputeTimeContext",
         [] {
             // There is no result or output to inspect here; reaching the return is the whole
             // check.
             ComputeTimeContext(nullptr, 0.0);
             return true;
         }},
        {"ComputeSiderealTime site",
         [&] {
             // The work is done on a copy, so a context changed by a failing routine cannot
             // disturb the cases that follow.
             TimeContext t = ctxValue;
             // The marker is a value the test can recognise afterwards: it survives only if the
             // routine returns before storing a sidereal time.
             t.greenwichSiderealTime = -7.0;
             ComputeSiderealTime(nullptr, &t);
             return t.greenwichSiderealTime == -7.0;
         }},
        {"ComputeSiderealTime context",
         [&] {
             ComputeSiderealTime(site, nullptr);
             return true;
         }},
        {"InitTimeContextAtMidnight",
         [&] {
             TimeContext t;
             // A recognisable pattern lets the byte comparison cover the whole context, not just
             // chosen fields.
             std::memset(&t, 0x5A, sizeof t);
             const TimeContext before = t;
             // The three calls put the null in a different position each time. The last has no
             // output to compare, so it only has to return.
             InitTimeContextAtMidnight(nullptr, &ctxValue.date, &t);
             InitTimeContextAtMidnight(site, nullptr, &t);
             InitTimeContextAtMidnight(site, &ctxValue.date, nullptr);
             return std::memcmp(&t, &before, sizeof t) == 0;
         }},
        {"ConvertContextToUniversalTime",
         [&] {
             TimeContext t = ctxValue;
             ConvertContextToUniversalTime(nullptr, &t);
             ConvertContextToUniversalTime(site, nullptr);
             // The Julian day stands for the whole context here: the copy must keep the day it was
             // made with.
             return t.date.julianDay == ctxValue.date.julianDay;
         }},
        {"ComputeNutation",
         [] {
             ComputeNutation(nullptr);
             return true;
         }},
        {"InterpolateDeltaTTable", [] { return InterpolateDeltaTTable(1800.0, nullptr, 1620) == 0.0; }},
        {"ComputeHourAngle", [] { return ComputeHourAngle(nullptr, 1.0, 1) == kNoValue; }},
        {"ComputeHourAnglePositive", [] { return ComputeHourAnglePositive(nullptr, 1.0, 2) == kNoValue; }},
        {"ComputeAltitude", [] { return ComputeAltitude(nullptr, 1.0, 0.2) == kNoValue; }},
        {"ComputeAzimuth", [] { return ComputeAzimuth(nullptr, 1.0, 0.2) == kNoValue; }},
        {"ConvertEclipticToEquatorial",
         [&] {
             // Outputs come before the input angles in this routine but after them in the reverse
             // conversion below, so take care when copying a row.
             ConvertEclipticToEquatorial(nullptr, &a, &b, 1.0, 0.1, 1);
             // With one output missing, the other must stay unwritten too: the call is refused as
             // a whole, not half done.
             ConvertEclipticToEquatorial(ctx, nullptr, &b, 1.0, 0.1, 1);
             ConvertEclipticToEquatorial(ctx, &a, nullptr, 1.0, 0.1, 1);
             return untouched();
         }},
        {"ConvertEquatorialToEcliptic",
         [&] {
             ConvertEquatorialToEcliptic(nullptr, 1.0, 0.1, &a, &b, 1);
             ConvertEquatorialToEcliptic(ctx, 1.0, 0.1, nullptr, &b, 1);
             ConvertEquatorialToEcliptic(ctx, 1.0, 0.1, &a, nullptr, 1);
             return untouched();
         }},
        {"ConvertEquatorialToGalactic",
         [&] {
             // No context or site is involved in the galactic conversions, which leaves the two
             // output pointers as the arguments that can be null.
             ConvertEquatorialToGalactic(1.0, 0.1, nullptr, &b);
             ConvertEquatorialToGalactic(1.0, 0.1, &a, nullptr);
             return untouched();
         }},
        {"ConvertGalacticToEquatorial",
         [&] {
             ConvertGalacticToEquatorial(nullptr, &b, 1.0, 0.1);
             ConvertGalacticToEquatorial(&a, nullptr, 1.0, 0.1);
             return untouched();
         }},
        {"ConvertEquatorialToHorizontal",
         [&] {
             // The chain stops at the first wrong result. The check of the outputs stands last so
             // that it covers all three calls.
             return ConvertEquatorialToHorizontal(nullptr, 1.0, 0.1, &a, &b, 1) == -1 &&
                    ConvertEquatorialToHorizontal(site, 1.0, 0.1, nullptr, &b, 1) == -1 &&
                    ConvertEquatorialToHorizontal(site, 1.0, 0.1, &a, nullptr, 1) == -1 && untouched();
         }},
        {"ConvertHorizontalToEquatorial",
         [&] {
             ConvertHorizontalToEquatorial(nullptr, &a, &b, 1.0, 0.1);
             ConvertHorizontalToEquatorial(site, nullptr, &b, 1.0, 0.1);
             ConvertHorizontalToEquatorial(site, &a, nullptr, 1.0, 0.1);
             return untouched();
         }},
        {"InitPrecession", [] { return InitPrecession(nullptr, 0.0, 1.0, 1, 1) == 0; }},
        {"ComputeFk5PrecessionAngles", [] { return ComputeFk5PrecessionAngles(nullptr, 0.0, 1.0) == 0; }},
        {"ComputeFk4PrecessionAngles", [] { return ComputeFk4PrecessionAngles(nullptr, 0.0, 1.0) == 0; }},
        {"SetPrecessionInterval", [] { return SetPrecessionInterval(nullptr, 0.0, 1.0, 1, 1) == 0; }},
        {"ApplyPrecession and friends",
         [&] {
             using Fn = int (*)(const PrecessionRecord*, double*, double*, double, double, int);
             // The five routines share one signature, and the casts give the braced list a single
             // element type. A failure is reported under the group's name, without telling which
             // of the five caused it.
             for (Fn f :
                  {Fn(ApplyPrecession), Fn(PrecessFk5), Fn(PrecessFk4), Fn(PrecessFk5ToFk4), Fn(PrecessFk4ToFk5)}) {
                 // Here 0 means refusal, and it is expected for a null record and for either null
                 // output.
                 if (f(nullptr, &a, &b, 0.0, 0.0, 0) != 0) return false;
                 if (f(prec, nullptr, &b, 0.0, 0.0, 0) != 0) return false;
                 if (f(prec, &a, nullptr, 0.0, 0.0, 0) != 0) return false;
             }
             return untouched();
         }},
        {"ApplyProperMotion",
         [&] {
             // The tiny nonzero motions matter: with zero motion, a routine that went ahead might
             // leave the values unchanged and still pass.
             return ApplyProperMotion(nullptr, &a, &b, 1e-6, 1e-6) == 0 &&
                    ApplyProperMotion(prec, nullptr, &b, 1e-6, 1e-6) == 0 && untouched();
         }},
        {"ApplyNutationToEquatorial",
         [&] {
             ApplyNutationToEquatorial(nullptr, &a, &b, 1);
             ApplyNutationToEquatorial(ctx, nullptr, &b, 1);
             // This call also passes 0 as the last argument, so the null check must hold for that
             // value as well as for 1.
             ApplyNutationToEquatorial(ctx, &a, nullptr, 0);
             return untouched();
         }},
        {"ComputeSunLongitudeAndEccentricity",
         [&] {
             ComputeSunLongitudeAndEccentricity(nullptr, &a, &b);
             ComputeSunLongitudeAndEccentricity(ctx, nullptr, &b);
             ComputeSunLongitudeAndEccentricity(ctx, &a, nullptr);
             return untouched();
         }},
        {"ApplyAberration / mean-apparent",
         [&] {
             // Aberration and the two mean and apparent conversions are grouped because they take
             // the same context and pair of coordinates.
             ApplyAberration(nullptr, &a, &b, 1, 1);
             ApplyAberration(ctx, nullptr, &b, 1, 1);
             ConvertMeanToApparent(nullptr, &a, &b, 1);
             ConvertApparentToMean(nullptr, &a, &b, 1);
             ConvertMeanToApparent(ctx, &a, nullptr, 1);
             return untouched();
         }},
        {"ApplyETerms",
         [&] {
             // The first argument is a plain number, so only the two coordinate pointers can be
             // null.
             ApplyETerms(2, nullptr, &b);
             ApplyETerms(2, &a, nullptr);
             return untouched();
         }},
        {"Parallax routines",
         [&] {
             ApplyParallaxRigorous(nullptr, ctx, 0.01, &a, &b);
             ApplyParallaxRigorous(site, nullptr, 0.01, &a, &b);
             ApplyParallaxApprox(nullptr, ctx, 0.1, &a, &b);
             ApplyParallaxApprox(site, nullptr, 0.1, &a, &b);
             ApplyParallax(nullptr, ctx, 0.1, &a, &b);
             ApplyParallax(site, nullptr, 0.01, &a, &b);
             ApplyParallax(site, ctx, 0.01, nullptr, &b);
             // This routine has a third output, which is why the shared check includes c as well
             // as a and b.
             ComputeTopocentricPlace(nullptr, ctx, 0.01, &a, &b, &c);
             ComputeTopocentricPlace(site, nullptr, 0.01, &a, &b, &c);
             ComputeTopocentricPlace(site, ctx, 0.01, &a, nullptr, &c);
             return untouched();
         }},
        {"WrapHours",
         [] {
             WrapHours(nullptr);
             return true;
         }},
        {"ComputeRiseTransitSet",
         [&] { return ComputeRiseTransitSet(nullptr, 0.1, 0.1, 0.0, 0.0, -1, &a, &b, &c) == -2 && untouched(); }},
        {"ComputeTransitTime",
         [&] {
             // A refusal gives 0 here and in the rise and set routines below, but -2 in the
             // combined routine above; the codes are not interchangeable.
             return ComputeTransitTime(nullptr, 0.1, 0.1, 0.0, &a) == 0 &&
                    ComputeTransitTime(site, 0.1, 0.1, 0.0, nullptr) == 0 && untouched();
         }},
        {"ComputeRiseTime / ComputeSetTime",
         [&] {
             return ComputeRiseTime(nullptr, 0.1, 0.1, 0.0, 0.0, -1, &a) == 0 &&
                    ComputeSetTime(nullptr, 0.1, 0.1, 0.0, 0.0, -1, &a) == 0 &&
                    ComputeRiseTime(site, 0.1, 0.1, 0.0, 0.0, -1, nullptr) == 0 && untouched();
         }},
        {"ComputeHorizontalPlace",
         [&] {
             return ComputeHorizontalPlace(nullptr, ctx, &a, &b, &c, 1) == 0 &&
                    ComputeHorizontalPlace(site, nullptr, &a, &b, &c, 1) == 0 &&
                    ComputeHorizontalPlace(site, ctx, nullptr, &b, &c, 1) == 0 &&
                    ComputeHorizontalPlace(site, ctx, &a, nullptr, &c, 1) == 0 && untouched();
         }},
        {"ComputeEquatorialFromHorizontalPlace",
         [&] {
             // The three pointers after the context are valid in both calls, so the refusal comes
             // from the missing site or context.
             return ComputeEquatorialFromHorizontalPlace(nullptr, ctx, &a, &b, &c) == 0 &&
                    ComputeEquatorialFromHorizontalPlace(site, nullptr, &a, &b, &c) == 0 && untouched();
         }},
        {"ComputeBodyTopocentricPlace",
         [&] {
             ComputeBodyTopocentricPlace(nullptr, ctx, &bodyValue, &a, &b);
             ComputeBodyTopocentricPlace(site, nullptr, &bodyValue, &a, &b);
             ComputeBodyTopocentricPlace(site, ctx, nullptr, &a, &b);
             ComputeBodyTopocentricPlace(site, ctx, &bodyValue, nullptr, &b);
             // The body is handed over by address, so its distance is checked along with the
             // outputs.
             return untouched() && bodyValue.geoDistance == 384400.0;
         }},
        {"ComputeOffsetPosition",
         [&] {
             ComputeOffsetPosition(1.0, 0.1, 1.0, 0.1, nullptr, &b);
             ComputeOffsetPosition(1.0, 0.1, 1.0, 0.1, &a, nullptr);
             return untouched();
         }},
    };
    // EXPECT, unlike ASSERT, lets the loop go on after a failure, and the streamed name identifies
    // the row.
    for (const Case& test : cases) EXPECT_TRUE(test.call()) << test.what;
}
