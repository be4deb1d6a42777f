// Fonts and text of the drawing part: font creation, metrics, extents,
// TextOutA, ExtTextOutA and DrawTextA (declared in platform/gdi/gdi.h), drawn
// with the built-in font engine and logged in the draw log.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

// The lines DrawTextA lays out for a text, a format and a width, after
// prefix characters are taken out and words wrapped (for controls that must
// agree with what DrawTextA draws).
std::vector<std::string> LayoutTextLines(HDC hdc, const char* text, int count, int width, UINT format);
