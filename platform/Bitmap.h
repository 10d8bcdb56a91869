// Bitmaps of the desktop layer: 32-bit pixels whose bytes are blue, green, red and alpha
// (QImage::Format_ARGB32), their writing in six file formats without ever leaving a
// half-written file in place of a good one, the screen's pixels, and the icon theme's
// icons of files and file types (found through the shared MIME database).
#pragma once

#include <QImage>
#include <optional>
#include <string>

#include "platform/Export.h"

namespace platform
{

// The file formats a bitmap is written in.
enum class ImageFormat { png, jpeg, tga, tiff, ppm, bmp };

// A bitmap of width x height pixels, every pixel transparent white (blue, green, red 255,
// alpha 0). A side below 1 gives an empty bitmap (a null image: nothing to draw into);
// nothing when the pixels would take more than the memory the image reader allows for one
// picture or a side is longer than 65535 pixels.
TOV_EXPORT std::optional<QImage> newBitmap(long long width, long long height);

// Encodes `image` as `format` and writes it to `path`. An existing regular file is replaced
// only once the whole picture is written: the bytes go to a temporary file beside it, which
// is then renamed over it (a symbolic link stays and its target is replaced). A path that
// names a device is written directly; a directory, or a picture that can not be encoded
// (an empty bitmap), fails. False on any failure; the file is then as it was.
TOV_EXPORT bool saveImage(const QImage &image, const std::string &path, ImageFormat format);

// Copies the main screen's pixels from (x, y) on into `into`, as many as it holds, without
// the cursor; pixels of `into` that lie past the screen's edges stay as they are. False
// when there is no screen that can be read.
TOV_EXPORT bool readScreen(QImage &into, int x, int y);

// The icon theme's icon for the file or folder at `path` (by the MIME type the shared MIME
// database gives its name and contents), or for the MIME type `type`, at most `size`
// pixels large. Null when the file does not exist, the type is unknown or the theme has no
// icon for it.
TOV_EXPORT QImage fileIcon(const std::string &path, int size);
TOV_EXPORT QImage typeIcon(const std::string &type, int size);

} // namespace platform
