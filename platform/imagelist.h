// Image lists (declared in platform/commonctl.h): their reset with the layer.
// They are not windows, so ResetForTest frees them here.
#pragma once

void ResetImageLists();
