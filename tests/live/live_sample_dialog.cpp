// The sample dialog "SAMPLEDLG" for a person at the live display (the live
// test drives it with xdotool): its "Experience" drop-down list holds three
// rows and its sorted list box forty ("Row 01" to "Row 40"), more than it
// shows. When the dialog shows, the list box's screen rectangle is printed
// ("list <left> <top> <right> <bottom>"); Help prints the list's first row
// shown ("top <n>"), OK prints it too and ends the program with 10 + the
// drop-down list's row chosen (-1 for none), Cancel or the close box with 3. A display that cannot open
// gives 1, as the program's.
#include <cstdio>

#include "platform/script/entry.h"
#include "tests/fixtures/sample_dialogs.h"

namespace {

INT_PTR CALLBACK SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            for (const char* row : {"Beginner", "Amateur", "Expert"})
                SendDlgItemMessageA(dialog, kSampleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
            SendDlgItemMessageA(dialog, kSampleCombo, CB_SETCURSEL, 0, 0);
            for (int i = 1; i <= 40; ++i) {
                char row[16];
                std::snprintf(row, sizeof row, "Row %02d", i);
                SendDlgItemMessageA(dialog, kSampleSorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
            }
            PostMessageA(dialog, WM_APP, 0, 0);  // once it shows
            return TRUE;
        }
        case WM_APP: {
            RECT r;
            GetWindowRect(GetDlgItem(dialog, kSampleSorted), &r);
            std::printf("list %ld %ld %ld %ld\n", static_cast<long>(r.left), static_cast<long>(r.top),
                        static_cast<long>(r.right), static_cast<long>(r.bottom));
            std::fflush(stdout);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDHELP) {
                std::printf("top %ld\n",
                            static_cast<long>(SendDlgItemMessageA(dialog, kSampleSorted, LB_GETTOPINDEX, 0, 0)));
                std::fflush(stdout);
                if (LOWORD(wParam) == IDOK)
                    EndDialog(dialog, 10 + SendDlgItemMessageA(dialog, kSampleCombo, CB_GETCURSEL, 0, 0));
            } else if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 3);
            }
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
