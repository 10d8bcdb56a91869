#!/bin/bash
# The display going away: a program whose X server dies ends with one line and status -1;
# a display that takes the connection and never answers ends the GUI's start with a
# message instead of a hang.
# Usage: display_loss.sh TOV
set -u
tov=$(realpath "$1")
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A free display number of our own.
number=$((200 + RANDOM % 400))
while [ -e /tmp/.X11-unix/X$number ] || [ -e /tmp/.X$number-lock ]; do number=$((number + 1)); done

cat > loop.tov <<'TOV'
window open 10,10 to 200,100, "W", "Loop"
print "ready"
do
  m$ = message$
loop
TOV
Xvfb :$number -screen 0 640x480x24 > /dev/null 2>&1 &
xvfb=$!
pids+=($xvfb)
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$number ] && break; sleep 0.1; done
DISPLAY=:$number QT_QPA_PLATFORM=xcb "$tov" loop.tov > out.txt 2> err.txt &
program=$!
pids+=($program)
for _ in $(seq 100); do grep -q ready out.txt && break; sleep 0.1; done
kill $xvfb
wait $program
status=$?
[ $status -eq 255 ] || fail "display lost: status $status"
[ "$(cat err.txt)" == "---Error in loop.tov, line 4: the connection to the display was lost" ] ||
    fail "display lost: [$(cat err.txt)]"

# A display that accepts connections and never answers.
if command -v python3 > /dev/null; then
    silent=$((number + 1))
    while [ -e /tmp/.X11-unix/X$silent ]; do silent=$((silent + 1)); done
    python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1]); s.listen(8)
held = []
while True:
    c, _ = s.accept(); held.append(c)
' /tmp/.X11-unix/X$silent &
    pids+=($!)
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$silent ] && break; sleep 0.1; done
    start=$(date +%s)
    DISPLAY=:$silent QT_QPA_PLATFORM=xcb timeout 60 "$tov" loop.tov > out.txt 2> err.txt
    status=$?
    rm -f /tmp/.X11-unix/X$silent
    [ $status -eq 255 ] || fail "silent display: status $status"
    [ $(($(date +%s) - start)) -lt 30 ] || fail "silent display: took too long"
    grep -q "the display does not answer" err.txt || fail "silent display: [$(cat err.txt)]"
fi
[ "$failures" -eq 0 ]
