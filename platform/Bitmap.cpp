// Bitmaps: allocation, encoding and the safe replacement of a file, the screen's pixels and
// the icon theme's icons. Qt's image writers encode PNG, JPEG, TIFF, PPM and BMP; Targa is
// written here (Qt only reads it).
#include "platform/Bitmap.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{
// The image reader refuses pictures above this size too (platform/Images.cpp).
constexpr long long BITMAP_LIMIT_BYTES = 512LL << 20;
constexpr long long SIDE_LIMIT = 65535;
constexpr QRgb TRANSPARENT_WHITE = 0x00ffffffu;
// The quality Qt's PNG writer turns into zlib's compression level 4: the quickest level
// that still compresses flat drawings as well as the default level 6 does.
constexpr int PNG_QUALITY = 56;

// Pixels of bitmaps of a page or more are mapped memory of their own, so that removing a
// bitmap gives its memory back to the system at once (freed heap memory stays with the
// process while other allocations lie above it).
constexpr std::size_t PAGE_BYTES = 4096;
struct Mapping {
    void *memory;
    std::size_t bytes;
};

void unmapPixels(void *mapping)
{
    const auto *m = static_cast<Mapping *>(mapping);
    ::munmap(m->memory, m->bytes);
    delete m;
}

// Uncompressed 32-bit Targa with 8 alpha bits, rows from the top, and the version 2 footer.
QByteArray targa(const QImage &image)
{
    const int width = image.width(), height = image.height();
    QByteArray out;
    out.reserve(18 + width * height * 4 + 26);
    const char header[18] = {0,
                             0,
                             2,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             static_cast<char>(width & 0xff),
                             static_cast<char>(width >> 8),
                             static_cast<char>(height & 0xff),
                             static_cast<char>(height >> 8),
                             32,
                             0x28};
    out.append(header, sizeof header);
    QByteArray row(width * 4, '\0');
    for (int y = 0; y < height; y++) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; x++) {
            row[4 * x] = static_cast<char>(qBlue(line[x]));
            row[4 * x + 1] = static_cast<char>(qGreen(line[x]));
            row[4 * x + 2] = static_cast<char>(qRed(line[x]));
            row[4 * x + 3] = static_cast<char>(qAlpha(line[x]));
        }
        out.append(row);
    }
    out.append(QByteArray(8, '\0'));
    out.append("TRUEVISION-XFILE.", 17);
    out.append('\0');
    return out;
}

// The picture in the file format, or nothing when it can not be encoded.
std::optional<QByteArray> encode(const QImage &image, ImageFormat format)
{
    if (image.isNull())
        return std::nullopt;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    if (format == ImageFormat::tga) {
        if (pixels.width() > SIDE_LIMIT || pixels.height() > SIDE_LIMIT)
            return std::nullopt;
        return targa(pixels);
    }
    static const char *const names[] = {"png", "jpeg", "", "tiff", "ppm", "bmp"};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, names[static_cast<int>(format)]);
    // A 1920 x 1080 picture is written in under 150 ms, drawn or smooth.
    if (format == ImageFormat::png)
        writer.setQuality(PNG_QUALITY);
    // Formats without alpha keep each pixel's colour as it is (alpha is dropped, not
    // blended): a transparent white pixel is written white.
    const bool keepsAlpha = format == ImageFormat::png || format == ImageFormat::tiff;
    if (!writer.write(keepsAlpha ? pixels : pixels.convertToFormat(QImage::Format_RGB32)))
        return std::nullopt;
    return bytes;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// Writes into the file itself: for devices, and where no file can be made beside it.
// O_NONBLOCK keeps a pipe without a reader from waiting for ever.
bool writeInPlace(const std::string &path, const QByteArray &bytes, bool device)
{
    const int flags = O_WRONLY | O_CLOEXEC | (device ? O_NONBLOCK : O_CREAT | O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    return ::close(fd) == 0 && written;
}

// The process's file creation mask, read without changing it (umask() would, for every
// thread at once).
mode_t creationMask()
{
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(
                    std::strtol(line.mid(6).trimmed().constData(), nullptr, 8));
    return 022;
}

// Replaces the regular file `target` (or creates it): the bytes go to a temporary file in
// the same directory, which takes the old file's permissions and is renamed over it.
bool replaceFile(const std::string &target, const QByteArray &bytes, const struct stat *old)
{
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary =
        directory + (slash == std::string::npos ? "/." : ".") + base + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return writeInPlace(target, bytes, false);
    const mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~creationMask());
    bool done = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0;
    done = ::close(fd) == 0 && done;
    done = done && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!done)
        ::unlink(temporary.c_str());
    return done;
}

// Adds the desktop's icon folders ($XDG_DATA_HOME and $XDG_DATA_DIRS) to the places Qt
// looks for icon themes, which a platform without a desktop theme (offscreen) leaves out.
// Without a theme of the desktop the look-up starts in hicolor; Adwaita, when installed,
// is the fallback for names hicolor lacks (it holds almost no MIME type icons).
void prepareIconTheme()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory))
        if (!paths.contains(folder))
            paths << folder;
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName("hicolor");
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
        QIcon::setFallbackThemeName("Adwaita");
}

// The theme's icon for a MIME type: its own icon name, its generic one, then the generic
// names of folders and documents.
QImage iconOf(const QMimeType &type, int size)
{
    if (!type.isValid() || size < 1)
        return QImage();
    prepareIconTheme();
    QStringList names = {type.iconName(), type.genericIconName()};
    if (type.inherits("inode/directory"))
        names << "folder";
    else if (type.inherits("text/plain"))
        names << "text-x-generic";
    names << "application-x-generic";
    for (const QString &name : names) {
        const QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            continue;
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        if (!image.isNull())
            return image.convertToFormat(QImage::Format_ARGB32);
    }
    return QImage();
}
} // namespace

std::optional<QImage> newBitmap(long long width, long long height)
{
    if (width < 1 || height < 1)
        return QImage();
    if (width > SIDE_LIMIT || height > SIDE_LIMIT || width * height * 4 > BITMAP_LIMIT_BYTES)
        return std::nullopt;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const std::size_t bytes = static_cast<std::size_t>(width * height * 4);
    QImage image;
    if (bytes < PAGE_BYTES) {
        image = QImage(w, h, QImage::Format_ARGB32);
    } else {
        void *memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED)
            return std::nullopt;
        image = QImage(static_cast<uchar *>(memory), w, h, w * 4, QImage::Format_ARGB32,
                       unmapPixels, new Mapping{memory, bytes});
    }
    if (image.isNull())
        return std::nullopt;
    image.fill(TRANSPARENT_WHITE);
    return image;
}

bool saveImage(const QImage &image, const std::string &path, ImageFormat format)
{
    if (path.empty())
        return false;
    const std::optional<QByteArray> bytes = encode(image, format);
    if (!bytes)
        return false;
    struct stat seen {
    };
    if (::stat(path.c_str(), &seen) != 0)
        return replaceFile(path, *bytes, nullptr);
    if (S_ISDIR(seen.st_mode))
        return false;
    if (!S_ISREG(seen.st_mode))
        return writeInPlace(path, *bytes, true);
    // Through a symbolic link its target is replaced, so that the link stays.
    const QString target = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    return replaceFile(target.isEmpty() ? path : target.toStdString(), *bytes, &seen);
}

bool readScreen(QImage &into, int x, int y)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || into.isNull())
        return false;
    const QRect wanted = QRect(QPoint(x, y), into.size()) & QRect(QPoint(0, 0), screen->size());
    if (wanted.isEmpty())
        return true;
    const QPixmap shot =
        screen->grabWindow(0, wanted.x(), wanted.y(), wanted.width(), wanted.height());
    if (shot.isNull())
        return false;
    QImage image = shot.toImage().convertToFormat(QImage::Format_ARGB32);
    // A screen with more device pixels than logical ones gives the rectangle as asked.
    if (image.size() != wanted.size())
        image = image.scaled(wanted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int left = wanted.x() - x, top = wanted.y() - y;
    for (int row = 0; row < image.height(); row++)
        std::memcpy(into.scanLine(top + row) + 4 * left, image.constScanLine(row),
                    4 * static_cast<std::size_t>(image.width()));
    return true;
}

QImage fileIcon(const std::string &path, int size)
{
    const QFileInfo file(QString::fromStdString(path));
    if (path.empty() || !file.exists())
        return QImage();
    return iconOf(QMimeDatabase().mimeTypeForFile(file), size);
}

QImage typeIcon(const std::string &type, int size)
{
    return iconOf(QMimeDatabase().mimeTypeForName(QString::fromStdString(type)), size);
}

} // namespace platform
