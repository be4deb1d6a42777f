// Image lists (declared in platform/comctl/commonctl.h): their reset with the layer.
// They are not windows, so ResetForTest frees them here.
#pragma once

void ResetImageLists();
