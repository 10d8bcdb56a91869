// Reading picture files through Qt's image readers.
#include "platform/Images.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <array>
#include <cstring>

namespace platform
{

namespace
{
// The reader refuses pictures that would take more than this many megabytes, so that a
// header claiming 100,000 x 100,000 pixels allocates nothing.
constexpr int ALLOCATION_LIMIT_MB = 512;

std::uint32_t crc32(const char *bytes, std::size_t length)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; n++) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < length; i++)
        c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// The PNG library reports a damaged file on standard error before the reader hears of it,
// so a PNG file is walked first: every chunk lies within the file with a correct checksum,
// up to the end chunk. Other files pass.
bool intactPng(const QByteArray &data)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (!data.startsWith(QByteArray(signature, 8)))
        return true;
    qsizetype at = 8;
    while (at + 12 <= data.size()) {
        const auto length = qFromBigEndian<quint32>(data.constData() + at);
        if (length > static_cast<quint64>(data.size() - at - 12))
            return false;
        const char *type = data.constData() + at + 4;
        if (crc32(type, length + 4) != qFromBigEndian<quint32>(type + 4 + length))
            return false;
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
        at += 12 + static_cast<qsizetype>(length);
    }
    return false;
}

QString openable(const std::string &name, const std::string &applicationDirectory)
{
    const QString given = QString::fromStdString(name);
    if (!name.empty() && name[0] == '/')
        return given;
    if (!applicationDirectory.empty()) {
        const QString joined = QString::fromStdString(applicationDirectory) + "/" + given;
        if (QFile(joined).open(QIODevice::ReadOnly))
            return joined;
    }
    return given;
}
} // namespace

QImage loadImage(const std::string &name, const std::string &applicationDirectory,
                 ImageLoad *outcome)
{
    auto report = [&](ImageLoad value) {
        if (outcome)
            *outcome = value;
    };
    QFile file(openable(name, applicationDirectory));
    if (name.empty() || !file.open(QIODevice::ReadOnly)) {
        report(ImageLoad::cannotOpen);
        return QImage();
    }
    // A file larger than any picture the reader would take is not read into memory at all.
    if (file.size() > qint64(ALLOCATION_LIMIT_MB) << 20) {
        report(ImageLoad::notAnImage);
        return QImage();
    }
    QByteArray data = file.readAll();
    if (!intactPng(data)) {
        report(ImageLoad::notAnImage);
        return QImage();
    }
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The name's suffix is the only sign of some formats (a TGA file has no signature); a
    // PNG file is always known by its signature, and a file only named so must not reach
    // the PNG library, which would report it on standard error.
    QByteArray suffix = QFileInfo(file.fileName()).suffix().toLower().toLatin1();
    if (suffix == "png")
        suffix.clear();
    QImageReader reader(&buffer, suffix);
    reader.setAllocationLimit(ALLOCATION_LIMIT_MB);
    reader.setAutoTransform(true);
    // The reader's limit holds for the picture as the file stores it; a gray or paletted
    // picture within it could still need four times as much once converted to 32 bits.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(ALLOCATION_LIMIT_MB)
                                                                         << 20) {
        report(ImageLoad::notAnImage);
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull()) {
        report(ImageLoad::notAnImage);
        return QImage();
    }
    report(ImageLoad::loaded);
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace platform
