#!/bin/sh
# The real orvanta executable under Xvfb: with an empty settings directory its window
# "Orvanta" appears with the logo and the station list and the default favourite; closed
# by the window manager it saves the favourites and removes its temporary directory.
# Reported as skipped (status 77) when Xvfb or python3-xlib is missing.
#   program_test.sh ORVANTA PROGRAM_TEXT WORK_DIR
set -u
orvanta=$1 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work/config" "$work/runtime" "$work/bin" || exit 1
chmod 700 "$work/runtime"

# The desktop's opener is the one outside tool replaced: a stub that records its calls.
cat > "$work/bin/xdg-open" <<STUB
#!/bin/sh
echo "\$@" >> "$work/xdg-open.log"
STUB
chmod +x "$work/bin/xdg-open"

export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime PATH=$work/bin:$PATH
export ORVANTA_DIRECTORY=http://127.0.0.1:9 LC_ALL=C
unset QT_QPA_PLATFORM

command -v xvfb-run >/dev/null || { echo "skipped: xvfb-run is missing"; exit 77; }
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is missing"; exit 77; }

cat > "$work/run.sh" <<RUN
#!/bin/sh
export QT_QPA_PLATFORM=xcb
"$orvanta" > "$work/orvanta.out" 2> "$work/orvanta.err" &
app=\$!
/usr/bin/python3 "$here/x11_window.py" wait Orvanta 10 > "$work/window" || { echo "no window titled Orvanta"; kill \$app; exit 1; }
sleep 0.5
/usr/bin/python3 "$here/x11_window.py" shot Orvanta "$work/orvanta.png" || exit 1
/usr/bin/python3 "$here/x11_window.py" close Orvanta || exit 1
for i in \$(seq 100); do kill -0 \$app 2>/dev/null || break; sleep 0.05; done
if kill -0 \$app 2>/dev/null; then echo "orvanta did not end after the close request"; kill \$app; exit 1; fi
wait \$app
RUN
xvfb-run -a -s "-screen 0 1024x768x24" sh "$work/run.sh" || { cat "$work/orvanta.err"; exit 1; }

failed=0
fail() { echo "FAILED: $*"; failed=1; }
grep -q "###" "$work/config/Vandrel/Orvanta/favourites" 2>/dev/null || fail "no favourites were saved"
[ -z "$(ls -A "$work/runtime")" ] || fail "the temporary directory is still there: $(ls -A "$work/runtime")"
[ -s "$work/orvanta.err" ] && fail "orvanta reported: $(cat "$work/orvanta.err")"
# The logo's globe (blue 2f6fb3) lies at the left of the search box, the station list is a
# white area below it.
/usr/bin/python3 - "$work/orvanta.png" <<'CHECK' || failed=1
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
width, height = struct.unpack(">II", data[16:24])
raw = zlib.decompress(data[data.index(b"IDAT") + 4:-16])
stride = 1 + 3 * width
def pixel(x, y):
    at = y * stride + 1 + 3 * x
    return tuple(raw[at:at + 3])
def near(p, q, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))
logo = any(near(pixel(x, y), (0x2f, 0x6f, 0xb3)) for x in range(320, 380) for y in range(20, 80))
listing = all(near(pixel(x, 200), (255, 255, 255), 10) for x in range(60, 400, 20))
if not logo:
    print("FAILED: the screenshot shows no logo")
if not listing:
    print("FAILED: the screenshot shows no station list")
sys.exit(0 if logo and listing else 1)
CHECK
[ $failed -eq 0 ] && echo "the window appeared, showed the logo and the list, and closed cleanly"
exit $failed
