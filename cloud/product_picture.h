// Pictures for the demo's products on the staff site, made here rather than
// carried as files: a milk bottle on a ground of the variant's colour.
#pragma once

#include <string>

// A 360 by 360 JPEG of quality 50 (the size and quality the station uses for
// its product pictures); empty if encoding fails.
std::string productPictureJpeg(int variant);
