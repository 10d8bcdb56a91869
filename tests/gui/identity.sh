#!/bin/bash
# Run under Xvfb: the window class (instance and class), and the sizes of the window icon
# that each kind of program gives its windows, as xprop reads them: a program file, a
# program with a signature and an icon installed for its desktop id, a bound program
# started with a document that declares another signature, an executable that embeds its
# program, and a program given with -execute.
# Usage: identity.sh TOV EMBEDDED_EXECUTABLE ORVANTA_ICON_DIR
set -u
tov=$1 embedded=$2 icons=$3
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failed=0

# A window titled $1 that stays open; the rest of the program text follows.
window() { printf '%s\nwindow open 100,100 to 299,199, "W", "%s"\nwait 30\n' "$2" "$1"; }

window "Plain" "" > "$work/my prog.tov"
window "Signed" '// MIMETYPE "application/x-vnd.Vandrel-Orvanta"' > "$work/Signed.TOV"
window "Other" '// MIMETYPE "application/x-vnd.Other-Thing"' > "$work/other.tov"
"$tov" -bind "$work/boundapp" "$work/Signed.TOV" > /dev/null 2>&1 ||
    { echo "could not bind"; exit 1; }

# Orvanta's icons as a desktop installs them, in a data folder of the test's own.
theme=$work/share/icons/hicolor
printf '[Icon Theme]\nName=Hicolor\nDirectories=24x24/apps,48x48/apps\n\n' > "$work/index.theme"
for size in 24 48; do
    mkdir -p "$theme/${size}x$size/apps"
    cp "$icons/net.vandrel.Orvanta-$size.png" "$theme/${size}x$size/apps/net.vandrel.Orvanta.png"
    printf '[%sx%s/apps]\nSize=%s\nContext=Applications\nType=Threshold\n\n' $size $size $size >> "$work/index.theme"
done
mv "$work/index.theme" "$theme/index.theme"

# check TITLE EXPECTED_CLASS EXPECTED_ICON_SIZES COMMAND...: starts the command, waits for
# its window and compares what xprop says.
check() {
    local title=$1 class=$2 sizes=$3
    shift 3
    XDG_DATA_DIRS=$work/share "$@" > /dev/null 2>&1 &
    pid=$!
    local id
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    if [ -z "$id" ]; then
        echo "$title: no window appeared"
        failed=1
    else
        local got icons
        got=$(xprop -id "$id" WM_CLASS | sed 's/^WM_CLASS(STRING) = //')
        icons=$(xprop -id "$id" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' |
                sed 's/Icon (\([0-9]*\) x.*/\1/' | sort -n | tr '\n' ' ')
        [ "$got" == "$class" ] || { echo "$title: WM_CLASS $got, not $class"; failed=1; }
        [ "$icons" == "$sizes " ] || { echo "$title: icon sizes [$icons], not [$sizes ]"; failed=1; }
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

tov_icon="16 32 48 128"
check Plain '"my prog", "net.tov.app"' "$tov_icon" "$tov" "$work/my prog.tov"
check Signed '"Signed", "net.vandrel.Orvanta"' "24 48" "$tov" "$work/Signed.TOV"
check Signed '"boundapp", "net.vandrel.Orvanta"' "24 48" "$work/boundapp" "$work/other.tov"
check Embedded "\"$(basename "$embedded")\", \"net.tov.EmbeddedTest\"" "$tov_icon" "$embedded"
check Typed '"tov", "net.tov.app"' "$tov_icon" \
    "$tov" -execute 'window open 100,100 to 299,199, "W", "Typed" : wait 30'
[ $failed -eq 0 ] && echo "window classes and icons as expected"
exit $failed
