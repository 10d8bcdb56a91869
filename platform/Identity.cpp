// The application's identity: class, desktop file name and window icon over
// QGuiApplication and the icon theme.
#include "platform/Identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

namespace platform
{

namespace
{
// The sizes of tov's icon in the library's resources.
constexpr int TOV_ICON_SIZES[] = {16, 32, 48, 128};

QIcon tovIcon()
{
    QIcon icon;
    for (int size : TOV_ICON_SIZES)
        icon.addFile(QString(":/tov/tov-%1.png").arg(size), QSize(size, size));
    return icon;
}

// An install moved to another prefix keeps its icons in share/icons beside bin/.
void searchIconsBesideExecutable()
{
    const QString beside =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/icons");
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(beside) && QDir(beside).exists()) {
        paths.prepend(beside);
        QIcon::setThemeSearchPaths(paths);
    }
    // Every theme falls back to hicolor, where applications install their icons.
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName("hicolor");
}
} // namespace

QIcon applicationIcon(const QString &desktopId)
{
    searchIconsBesideExecutable();
    if (QIcon::hasThemeIcon(desktopId))
        return QIcon::fromTheme(desktopId);
    return tovIcon();
}

void setIdentity(const QString &desktopId, bool themed)
{
    QCoreApplication::setApplicationName(desktopId);
    QGuiApplication::setDesktopFileName(desktopId);
    QGuiApplication::setWindowIcon(themed ? applicationIcon(desktopId) : tovIcon());
}

} // namespace platform
