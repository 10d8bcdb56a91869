// Reading picture files through Qt's image readers.
#include "platform/Images.h"

#include <QFile>
#include <QImageReader>

namespace platform {

namespace {
// The reader refuses pictures that would take more than this many megabytes, so that a
// header claiming 100,000 x 100,000 pixels allocates nothing.
constexpr int ALLOCATION_LIMIT_MB = 512;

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

QImage loadImage(const std::string &name, const std::string &applicationDirectory, ImageLoad *outcome)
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
    QImageReader reader(&file);
    reader.setAllocationLimit(ALLOCATION_LIMIT_MB);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        report(ImageLoad::notAnImage);
        return QImage();
    }
    report(ImageLoad::loaded);
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace platform
