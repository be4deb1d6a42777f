// The program's shared state (see appstate.h).
#include "shell/state/appstate.h"

#include "files/fields.h"

HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;
HWND PathDialog = nullptr;
char V1Folder[kV1FolderSize] = "";
int CurrentTab = 0;
HWND TabChild = nullptr;

// The empty string stands in for null, so CopyToField is not handed a null source.
void SetV1Folder(const char* folder) { ferrimo::CopyToField(V1Folder, folder ? folder : ""); }
