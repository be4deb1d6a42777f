// Replaying draw records (a printed page) onto a DC, to rasterise the page.
#pragma once

#include <vector>

#include "platform/gdi/drawlog.h"

// Draws the records onto the DC, scaling every coordinate and font height
// by scale. Blits, whose pixels are not kept, show as a grey frame.
void ReplayDrawRecords(HDC target, const std::vector<DrawRecord>& records, double scale);
