#!/bin/sh
# `cmake --install` puts Orvanta where a desktop finds it: the executable, the GUI
# library, the pictures, the German catalog, the desktop file, the metainfo and the
# icons of the hicolor theme.
#   install_test.sh BUILD_DIR WORK_DIR APP_ID
set -u
build=$1 work=$2 id=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
DESTDIR=$work cmake --install "$build" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
root=$work$prefix
failed=0
for file in bin/orvanta share/orvanta/pics/tunein.png share/orvanta/pics/tunein_2.png \
    share/orvanta/pics/tunein_3.png share/orvanta/pics/manage.png share/orvanta/pics/manage_2.png \
    share/orvanta/pics/manage_3.png share/orvanta/pics/logo.png \
    share/locale/de/LC_MESSAGES/orvanta.mo share/applications/$id.desktop \
    share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
    share/icons/hicolor/16x16/apps/$id.png share/icons/hicolor/48x48/apps/$id.png \
    share/icons/hicolor/256x256/apps/$id.png; do
    [ -s "$root/$file" ] || { echo "not installed: $prefix/$file"; failed=1; }
done
[ -x "$root/bin/orvanta" ] || { echo "$prefix/bin/orvanta is not executable"; failed=1; }
ls "$root"/lib*/tov/libtovgui.so >/dev/null 2>&1 || { echo "the GUI library is not installed"; failed=1; }
# The desktop file starts the installed executable and names the installed icon.
grep -qx "Exec=orvanta" "$root/share/applications/$id.desktop" || { echo "Exec is not orvanta"; failed=1; }
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || { echo "Icon is not $id"; failed=1; }
[ $failed -eq 0 ] && echo "installed under $prefix"
exit $failed
