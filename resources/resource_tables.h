// The tables of this folder that resources.cpp hands to the platform as one
// set; each lives in the file of its kind.
#pragma once

#include "platform/resource_types.h"

extern const DIALOGRESOURCE kTellurixDialogs[];   // About (100), Port Settings (101)
extern const int kTellurixDialogCount;
extern const BITMAPRESOURCE kTellurixBitmaps[];   // the About box's picture (500)
extern const int kTellurixBitmapCount;
extern const ICONRESOURCE kTellurixIcons[];   // the window's icon (400)
extern const int kTellurixIconCount;
