// Replaying draw records onto a DC, to rasterise a printed page.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/replay.h"

namespace {

// Repaints logged drawing through ordinary GDI calls, record by record in log order, so later
// records cover earlier ones. Coordinates, font heights and pen widths go through Scale, which
// rounds to the nearest pixel. The fonts, pens and brushes a record needs are used only within its
// own case.
int Scale(LONG v, double s) { return static_cast<int>(std::lround(v * s)); }

// Each edge is rounded by itself, not the width, so rectangles that touch still touch after
// scaling: 0..3 and 3..5 at 1.5 become 0..5 and 5..8.
RECT ScaleRect(const RECT& r, double s) {
    return RECT{Scale(r.left, s), Scale(r.top, s), Scale(r.right, s), Scale(r.bottom, s)};
}

}  // namespace

void ReplayDrawRecords(HDC target, const std::vector<DrawRecord>& records, double scale) {
    for (const DrawRecord& r : records) {
        switch (r.kind) {
            case DrawKind::Text: {
                // Without a requested height the measured cell height stands in; the minus sign
                // marks a character height, as LOGFONT defines it. A cell of 16 gives -(16 * 11 /
                // 13) = -13.
                LONG h = r.fontHeight ? r.fontHeight : -(r.cellHeight * 11 / 13);
                LOGFONTA lf{};
                lf.lfHeight = Scale(h, scale);
                // A height of 0 would select the default size, so tiny text keeps its sign and a
                // height of 1: -3 at 0.1 rounds to 0 and becomes -1.
                if (lf.lfHeight == 0) lf.lfHeight = h < 0 ? -1 : 1;
                lf.lfWeight = r.weight;
                lf.lfItalic = r.italic ? 1 : 0;
                lf.lfUnderline = r.underline ? 1 : 0;
                lf.lfCharSet = r.charSet;
                std::strncpy(lf.lfFaceName, r.face.c_str(), LF_FACESIZE - 1);
                HFONT f = CreateFontIndirectA(&lf);
                HGDIOBJ old = SelectObject(target, f);
                SetTextColor(target, r.textColor);
                SetBkColor(target, r.bkColor);
                SetBkMode(target, r.bkMode);
                // The recorded rect is the cell after alignment, so the target's own alignment
                // must not shift it again; it is put back below.
                UINT align = SetTextAlign(target, TA_LEFT | TA_TOP);
                TextOutA(target, Scale(r.rect.left, scale), Scale(r.rect.top, scale), r.text.c_str(),
                         static_cast<int>(r.text.size()));
                SetTextAlign(target, align);
                SelectObject(target, old);
                DeleteObject(f);
                break;
            }
            case DrawKind::Fill:
            case DrawKind::Frame: {
                if (r.nullBrush) break;
                HBRUSH b = CreateSolidBrush(r.color);
                RECT rc = ScaleRect(r.rect, scale);
                if (r.kind == DrawKind::Fill)
                    FillRect(target, &rc, b);
                else
                    FrameRect(target, &rc, b);
                DeleteObject(b);
                break;
            }
            case DrawKind::Rectangle:
            case DrawKind::Ellipse:
            case DrawKind::Line: {
                // Null objects leave the outline or interior unpainted. A thin pen cannot scale
                // away: width 1 at 0.25 rounds to 0 and is raised to 1.
                HPEN pen = r.nullPen ? static_cast<HPEN>(GetStockObject(NULL_PEN))
                                     : CreatePen(PS_SOLID, std::max(1, Scale(r.penWidth, scale)), r.penColor);
                HBRUSH brush = r.nullBrush ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                           : CreateSolidBrush(r.color);
                HGDIOBJ op = SelectObject(target, pen);
                HGDIOBJ ob = SelectObject(target, brush);
                RECT rc = ScaleRect(r.rect, scale);
                if (r.kind == DrawKind::Rectangle)
                    Rectangle(target, rc.left, rc.top, rc.right, rc.bottom);
                else if (r.kind == DrawKind::Ellipse)
                    Ellipse(target, rc.left, rc.top, rc.right, rc.bottom);
                else {
                    // A line runs between its own end points, since a rectangle does not tell
                    // which diagonal is meant.
                    MoveToEx(target, Scale(r.from.x, scale), Scale(r.from.y, scale), nullptr);
                    LineTo(target, Scale(r.to.x, scale), Scale(r.to.y, scale));
                }
                SelectObject(target, op);
                SelectObject(target, ob);
                DeleteObject(pen);
                DeleteObject(brush);
                break;
            }
            case DrawKind::Pixel: SetPixel(target, Scale(r.rect.left, scale), Scale(r.rect.top, scale), r.color); break;
            case DrawKind::Invert: {
                RECT rc = ScaleRect(r.rect, scale);
                InvertRect(target, &rc);
                break;
            }
            case DrawKind::Blit:
            case DrawKind::PatBlt:
            case DrawKind::Polygon:
            case DrawKind::FocusRect: {
                // The pixels of a blit are not kept: its place is framed in grey.
                RECT rc = ScaleRect(r.rect, scale);
                HBRUSH b = CreateSolidBrush(RGB(160, 160, 160));
                FrameRect(target, &rc, b);
                DeleteObject(b);
                break;
            }
        }
    }
}
