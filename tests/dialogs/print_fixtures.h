// What the print-support tests and the print fuzz target share: the print
// part of a report's print dialog as a template, DEVNAMES blocks laid out by
// hand, moveable blocks of given bytes and the release of held settings.
#pragma once

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "dialogs/print.h"
#include "platform/comdlg/spooler.h"
#include "platform/user/dialog.h"
#include "platform/win.h"

namespace ferrimo::test {

inline const DialogItemTemplate kPrintItems[] = {
    {"Static", kPrintPrinterId, "", 0, 5, 5, 200, 10},
    {"Button", kPrintChangePrinterId, "Change", BS_PUSHBUTTON | WS_TABSTOP, 210, 3, 40, 14},
    {"Edit", kPrintLeftMarginId, "", WS_BORDER | WS_TABSTOP, 5, 25, 40, 12},
    {"Edit", kPrintRightMarginId, "", WS_BORDER | WS_TABSTOP, 50, 25, 40, 12},
    {"Edit", kPrintTopMarginId, "", WS_BORDER | WS_TABSTOP, 95, 25, 40, 12},
    {"Edit", kPrintBottomMarginId, "", WS_BORDER | WS_TABSTOP, 140, 25, 40, 12},
    {"Static", kPrintFontId, "", 0, 5, 45, 200, 10},
    {"Button", kPrintChangeFontId, "Change", BS_PUSHBUTTON | WS_TABSTOP, 210, 43, 40, 14},
};
inline const DialogTemplate kPrintDialog = {"PrintTestDlg",
                                            WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                            0,
                                            0,
                                            260,
                                            70,
                                            "Print Test",
                                            "MS Sans Serif",
                                            8,
                                            kPrintItems,
                                            std::size(kPrintItems)};

// The bytes of a DEVNAMES block: the names in order after the head, the
// device name's offset given (0: where it stands) so that it can point
// beyond the block.
inline std::string DevNamesBytes(const std::string& driver, const std::string& device, const std::string& port,
                                 WORD deviceOffset = 0) {
    std::string bytes(sizeof(DEVNAMES), '\0');
    DEVNAMES head{};
    head.wDriverOffset = static_cast<WORD>(bytes.size());
    bytes += driver + '\0';
    head.wDeviceOffset = deviceOffset ? deviceOffset : static_cast<WORD>(bytes.size());
    bytes += device + '\0';
    head.wOutputOffset = static_cast<WORD>(bytes.size());
    bytes += port + '\0';
    std::memcpy(bytes.data(), &head, sizeof head);
    return bytes;
}

// A moveable block holding the bytes; null for no bytes.
inline HGLOBAL GlobalBlock(std::string_view bytes) {
    if (bytes.empty()) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return nullptr;
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Frees both blocks the settings hold and forgets them.
inline void FreePrinterSettings(PrinterSettings* settings) {
    if (settings->devMode) GlobalFree(settings->devMode);
    if (settings->devNames) GlobalFree(settings->devNames);
    *settings = PrinterSettings{};
}

}  // namespace ferrimo::test
