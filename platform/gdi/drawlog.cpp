// The draw log of the drawing part.
#include "platform/gdi/drawlog.h"

namespace {

// Bounds the memory of a long run; records past this number are counted but not kept.
constexpr size_t kDrawLogLimit = 1000000;
std::vector<DrawRecord> g_log;
size_t g_dropped = 0;

}  // namespace

const char* DrawKindName(DrawKind kind) {
    switch (kind) {
        case DrawKind::Text: return "text";
        case DrawKind::Fill: return "fill";
        case DrawKind::Frame: return "frame";
        case DrawKind::Invert: return "invert";
        case DrawKind::FocusRect: return "focusrect";
        case DrawKind::Rectangle: return "rectangle";
        case DrawKind::Ellipse: return "ellipse";
        case DrawKind::Polygon: return "polygon";
        case DrawKind::Line: return "line";
        case DrawKind::Pixel: return "pixel";
        case DrawKind::Blit: return "blit";
        case DrawKind::PatBlt: return "patblt";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

// This is the live log, not a copy: later drawing adds to it and ClearDrawLog empties it.
const std::vector<DrawRecord>& DrawLog() { return g_log; }

void ClearDrawLog() {
    g_log.clear();
    // clear alone keeps the capacity, which can be large after a long run.
    g_log.shrink_to_fit();
    g_dropped = 0;
}

size_t DrawLogDropped() { return g_dropped; }

void AppendDrawRecord(const DrawRecord& record) {
    // A full log keeps its oldest records and drops the new ones.
    if (g_log.size() >= kDrawLogLimit) {
        ++g_dropped;
        return;
    }
    g_log.push_back(record);
}

// Returns copies, which outlive a later ClearDrawLog.
std::vector<DrawRecord> DrawLogOf(DrawKind kind) {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : g_log)
        if (r.kind == kind) out.push_back(r);
    return out;
}

std::vector<DrawRecord> DrawLogOfWindow(HWND window) {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : g_log)
        if (r.window == window) out.push_back(r);
    return out;
}

std::vector<std::string> DrawnTexts(HWND window) {
    std::vector<std::string> out;
    // A null window takes the texts of all windows.
    for (const DrawRecord& r : g_log)
        if (r.kind == DrawKind::Text && (!window || r.window == window)) out.push_back(r.text);
    return out;
}

const DrawRecord* FindDrawnText(const std::string& text) {
    // Searches from the end to find the latest match. The pointer goes into the log, so the next
    // append or clear can invalidate it.
    for (auto it = g_log.rbegin(); it != g_log.rend(); ++it)
        if (it->kind == DrawKind::Text && it->text == text) return &*it;
    return nullptr;
}
