// Picture boxes that show the mall's QR images.
#pragma once

#include "mall/mall_hooks.h"

class QLabel;

// A target that puts image bytes into the label, scaled down when it does not fit; bytes that
// are no picture (or none) leave a short note instead. The target does
// nothing once the label is gone.
PictureTarget pictureTarget(QLabel* label);
