#!/bin/sh
# Run under Xvfb: text copied by a tov program is still pasteable by another X client
# (xclip) after the program has ended, when a clipboard manager runs (clipboard_keeper);
# without one it is gone with the program.
#   clipboard_keeper.sh <tov> <clipboard_keeper>
set -u
tov=$1
keeper=$2
command -v xclip >/dev/null 2>&1 || { echo "xclip is missing: test skipped"; exit 77; }
work=$(mktemp -d)
kpid=
trap '[ -n "$kpid" ] && kill "$kpid" 2>/dev/null; rm -rf "$work"' EXIT
text='Kept after the end: Grüße ✓'
printf 'clipboard copy "%s"\nwindow open 0,0 to 99,99, "W", "Copy"\nprint "copied"\nwindow close "W"\n' "$text" > "$work/copy.tov"

# Without a manager the text goes with the program.
QT_QPA_PLATFORM=xcb "$tov" "$work/copy.tov" || exit 1
if xclip -o -selection clipboard >/dev/null 2>&1; then
    echo "the clipboard kept text without a manager"; exit 1
fi

"$keeper" 30 > "$work/keeper.out" &
kpid=$!
i=0
until grep -q ready "$work/keeper.out" 2>/dev/null; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "the clipboard manager did not start"; exit 1; }
    sleep 0.05
done
QT_QPA_PLATFORM=xcb "$tov" "$work/copy.tov" || exit 1
got=$(xclip -o -selection clipboard)
[ "$got" = "$text" ] || { echo "pasted after the end: [$got]"; exit 1; }
echo "pasted after the end: [$got]"
