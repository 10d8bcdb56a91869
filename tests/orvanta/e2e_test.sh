#!/bin/sh
# Runs Orvanta's end-to-end scenarios (e2e.py) with the real executable on an Xvfb display
# of its own: an outside driver reaches the windows only through a display server.
#   e2e_test.sh ORVANTA WORK_DIR [SCENARIO ...]
set -u
orvanta=$1 work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "skipped: xvfb-run is missing"; exit 77; }
command -v xdotool >/dev/null || { echo "skipped: xdotool is missing"; exit 77; }
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is missing"; exit 77; }
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1024x768x24" /usr/bin/python3 "$here/e2e.py" "$orvanta" "$work" "$@"
