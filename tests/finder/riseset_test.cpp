// The two forms of a night's hours.
#include "finder/riseset.h"

#include <gtest/gtest.h>

namespace {

TEST(NightHours, MorningAndEveningWraps) {
    const struct {
        double hour, morning, evening;
    } cases[] = {
        {3.5, 27.5, 3.5}, {21.0, 21.0, -3.0}, {0.0, 24.0, 0.0},       {11.999, 35.999, 11.999},
        {12.0, 12.0, -12.0}, {24.0, 24.0, 0.0}, {-1.0, 23.0, -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(WrapMorningHour(c.hour), c.morning) << c.hour;
        EXPECT_DOUBLE_EQ(WrapEveningHour(c.hour), c.evening) << c.hour;
    }
}

}  // namespace
