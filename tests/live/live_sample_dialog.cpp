// The sample dialog "SAMPLEDLG" for a person at the live display (the live
// test drives it with xdotool): its "Experience" drop-down list holds three
// rows; OK ends the program with 10 + the row chosen (-1 for none), Cancel or
// the close box with 3. A display that cannot open gives 1, as the program's.
#include <cstdio>

#include "platform/script/entry.h"
#include "tests/fixtures/sample_dialogs.h"

namespace {

INT_PTR CALLBACK SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            for (const char* row : {"Beginner", "Amateur", "Expert"})
                SendDlgItemMessageA(dialog, kSampleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
            SendDlgItemMessageA(dialog, kSampleCombo, CB_SETCURSEL, 0, 0);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK)
                EndDialog(dialog, 10 + SendDlgItemMessageA(dialog, kSampleCombo, CB_GETCURSEL, 0, 0));
            else if (LOWORD(wParam) == IDCANCEL)
                EndDialog(dialog, 3);
            return TRUE;
        default: return FALSE;
    }
}

int WINAPI SampleMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    INT_PTR result = DialogBoxParamA(instance, "SAMPLEDLG", nullptr, SampleProc, 0);
    return result < 0 ? 3 : static_cast<int>(result);
}

void Usage(FILE* out) { std::fputs("usage: FERRIMO_DISPLAY=live live_sample_dialog\n", out); }

}  // namespace

int main(int argc, char** argv) { return RunProgramForUser(argc, argv, SampleMain, SampleInstance(), Usage); }
