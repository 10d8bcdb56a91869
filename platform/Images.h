// Images of the desktop layer: reading a picture file with Qt's image readers (PNG, JPEG,
// GIF, BMP, TGA, TIFF, WebP, PPM and whatever plugins are installed), found the way GUI
// statements look for their picture files.
#pragma once

#include <QImage>
#include <string>

#include "platform/Export.h"

namespace platform
{

enum class ImageLoad { loaded, cannotOpen, notAnImage };

// Reads the picture `name` into a 32-bit image with alpha (QImage::Format_ARGB32). A name
// beginning with "/" is used unchanged; another is looked for in `applicationDirectory`
// first (when it is not empty), then relative to the current directory. A file that can
// not be opened or read, that is no picture, or whose picture would take more memory than
// the reader allows (a forged size in its header), gives a null image; `outcome`, when
// given, says which.
TOV_EXPORT QImage loadImage(const std::string &name, const std::string &applicationDirectory,
                            ImageLoad *outcome = nullptr);

} // namespace platform
