#!/bin/sh
# One print job through a real CUPS queue: a cupsd of the test's own (configuration, spool
# and socket in a temporary directory) with a CUPS-PDF queue, a tov program that prints a
# drawn view to it, and the PDF that CUPS-PDF writes, read back with pdftotext and pdfinfo.
# Exits 77 (a skip) with a message when cupsd or CUPS-PDF can not be used here.
#   cups_print.sh <tov>
set -u
tov=$1

skip() {
    echo "CUPS test skipped: $*"
    exit 77
}

command -v cupsd >/dev/null 2>&1 || skip "cupsd is not installed (Debian package cups)"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "the CUPS-PDF backend is not installed (printer-driver-cups-pdf)"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -r "$ppd" ] || skip "the CUPS-PDF driver file is missing"
[ "$(id -u)" -eq 0 ] || skip "cupsd and CUPS-PDF need root here"
command -v pdftotext >/dev/null 2>&1 || skip "pdftotext is missing (poppler-utils)"

work=$(mktemp -d /tmp/tov-cups.XXXXXX)
chmod 755 "$work"
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
    [ -n "${pdfconf:-}" ] && rm -f "$pdfconf"
}
trap cleanup EXIT INT TERM
mkdir -p "$work/etc/ppd" "$work/spool/tmp" "$work/cache" "$work/log" "$work/state" "$work/out" "$work/pdfspool"
chmod -R 755 "$work"
chmod 1777 "$work/spool/tmp"
socket=$work/cups.sock

cat > "$work/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cat > "$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
Sandboxing Relaxed
CONF
# CUPS-PDF reads the settings of a queue from /etc/cups/cups-pdf-<name>.conf, where <name>
# is the queue's part of its device address; this queue's file is the test's own.
queue=tovtest$$
pdfconf=/etc/cups/cups-pdf-$queue.conf
[ -d /etc/cups ] || skip "/etc/cups is missing"
cat > "$pdfconf" <<CONF
Out $work/out
AnonDirName $work/out
Spool $work/pdfspool
Label 0
TitlePref 1
CONF

cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
pid=$!
export CUPS_SERVER=$socket
i=0
until lpstat -r >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
        cat "$work/log/cupsd.out" "$work/log/error_log" 2>/dev/null
        pid=
        skip "cupsd did not start"
    fi
    sleep 0.1
done
lpadmin -p "$queue" -v "cups-pdf:/$queue" -P "$ppd" -E || skip "lpadmin could not add the CUPS-PDF queue"

cat > "$work/settings.cfg" <<CONF
tov print settings 1
printer=$queue
output=
paper=A4
paper-size=210 297
orientation=portrait
margins=10 10 10 10
pages=0 0
CONF
cat > "$work/print.tov" <<PROGRAM
window open 0,0 to 299,199, "W", "Print"
view 0,0 to 200,1200, "V", "W"
draw set "highcolor", 255, 0, 0, "V"
draw rect 0,0 to 99,99, "V"
draw set "highcolor", 0, 0, 255, "V"
draw rect 0,800 to 99,899, "V"
print "result:", printer("tovjob", "$work/settings.cfg", "V")
window close "W"
PROGRAM
result=$(QT_QPA_PLATFORM=offscreen "$tov" "$work/print.tov")
echo "$result"
[ "$result" = "result:0" ] || { cat "$work/log/error_log"; exit 1; }

# The job leaves the queue when CUPS-PDF has written its file.
i=0
pdf=
until [ -n "$pdf" ] && [ -z "$(lpstat -o 2>/dev/null)" ] && pdfinfo "$pdf" >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 300 ]; then
        echo "no PDF after 30 s"; lpstat -o; cat "$work/log/error_log"; exit 1
    fi
    sleep 0.1
    pdf=$(ls "$work/out"/*.pdf 2>/dev/null | head -1)
done
echo "CUPS-PDF wrote $(basename "$pdf")"
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
echo "pages: $pages"
[ "$pages" = 2 ] || { echo "expected 2 pages"; exit 1; }

# The colour of one point of a page (72 dots per inch: a pixel is a point) as "r g b".
# CUPS-PDF rewrites the job with Ghostscript, which turns texts into outlines, so the
# drawing is checked by its pixels.
pixel() {
    pdftoppm -r 72 -f "$1" -l "$1" -x "$2" -y "$3" -W 1 -H 1 "$pdf" | tail -c 3 | od -An -tu1 | tr -s ' ' | sed 's/^ //'
}
near() {
    set -- $1 $2
    for pair in "$1 $4" "$2 $5" "$3 $6"; do
        set -- $pair
        d=$(( $1 - $2 )); [ $d -lt 0 ] && d=$(( -d ))
        [ $d -le 24 ] || return 1
    done
}
# Margins of 10 mm put the view's top left at 28 points; the second band starts at row 787.
red=$(pixel 1 40 40); blue=$(pixel 2 40 100); white=$(pixel 2 300 400)
echo "page 1 at 40,40: $red; page 2 at 40,100: $blue; page 2 at 300,400: $white"
near "$red" "255 0 0" || { echo "page 1 lacks the red square"; exit 1; }
near "$blue" "0 0 255" || { echo "page 2 lacks the blue square"; exit 1; }
near "$white" "255 255 255" || { echo "page 2 is not white beside the view"; exit 1; }
echo "printed through CUPS"
