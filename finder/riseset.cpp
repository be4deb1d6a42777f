#include "finder/riseset.h"

double WrapMorningHour(double hour) { return hour < 12.0 ? hour + 24.0 : hour; }

double WrapEveningHour(double hour) { return hour >= 12.0 ? hour - 24.0 : hour; }
