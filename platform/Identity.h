// The application's identity on the desktop: the class and desktop file name its windows
// carry, and their icon. Depends on QtGui.
#pragma once

#include <QIcon>
#include <QString>

#include "platform/Export.h"

namespace platform
{

// Names the running application `desktopId` (its windows' class, WM_CLASS on X11 whose
// instance Qt takes from the program's argv[0], and its desktop file name, the app id on
// Wayland) and gives every window the icon of that id, or tov's without `themed` (the
// theme's folders are not searched then, which saves several milliseconds of start-up).
// Called once, after the application object is made and before the first window.
void setIdentity(const QString &desktopId, bool themed);

// The icon of a desktop id: the one the icon theme has installed under that name (as a
// desktop file names it), searched in the desktop's icon folders and in share/icons beside
// the executable's folder; else tov's own.
TOV_EXPORT QIcon applicationIcon(const QString &desktopId);

} // namespace platform
