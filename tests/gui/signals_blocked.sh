#!/bin/bash
# Signals reach a program that waits: after ON INTERRUPT BREAK, SIGINT ends it with the
# usual fatal message while it is blocked in a GUI call on a wedged display (also while it
# draws, which does not wait for each statement), or in MESSAGE SEND to a receiver that does
# not answer. Runs inside a session bus of its own.
# Usage: signals_blocked.sh TOV
set -u
tov=$(realpath "$1")
work=$(mktemp -d)
pids=()
trap 'kill -CONT "${pids[@]}" 2>/dev/null; kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wait_for() { for _ in $(seq 100); do grep -qs "$1" "$2" && return 0; sleep 0.1; done; return 1; }
# Sends SIGINT to `pid` and waits up to 5 s for it to end; its status goes to `status`.
interrupt() {
    kill -INT "$1"
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$1" 2>/dev/null && kill -KILL "$1"
    wait "$1"
    status=$?
}

number=$((600 + RANDOM % 300))
while [ -e /tmp/.X11-unix/X$number ]; do number=$((number + 1)); done
Xvfb :$number -screen 0 640x480x24 > /dev/null 2>&1 &
xvfb=$!
pids+=($xvfb)
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$number ] && break; sleep 0.1; done
export DISPLAY=:$number QT_QPA_PLATFORM=xcb

# A GUI call on a display that has stopped answering.
cat > wedged.tov <<'TOV'
on interrupt break
window open 10,10 to 200,100, "W", "Wedged"
open #1, "ready.txt", "w" : print #1, "ready" : close #1
do
  window open 10,10 to 50,50, "V", "Other"
  window close "V"
loop
TOV
"$tov" wedged.tov > out.txt 2> err.txt &
program=$!
pids+=($program)
wait_for ready ready.txt || fail "wedged: the program did not start"
kill -STOP $xvfb
sleep 1
interrupt $program
kill -CONT $xvfb
[ "$status" == "1" ] || fail "wedged display: status $status"
grep -q "keyboard interrupt, cannot proceed." err.txt || fail "wedged display: [$(cat err.txt)]"

# Drawing that goes to the GUI thread unwaited, on a display that has stopped answering.
cat > drawing.tov <<'TOV'
on interrupt break
window open 10,10 to 200,100, "W", "Drawing"
open #1, "drawing.txt", "w" : print #1, "ready" : close #1
do
  draw line 0, 0 to ran(190), ran(90), "W"
  draw text ran(190), ran(90), "tov", "W"
loop
TOV
"$tov" drawing.tov > out.txt 2> err.txt &
program=$!
pids+=($program)
wait_for ready drawing.txt || fail "drawing: the program did not start"
kill -STOP $xvfb
sleep 1
interrupt $program
kill -CONT $xvfb
[ "$status" == "1" ] || fail "drawing on a wedged display: status $status"
grep -q "keyboard interrupt, cannot proceed." err.txt || fail "drawing on a wedged display: [$(cat err.txt)]"

# MESSAGE SEND to a receiver that is stopped.
cat > receiver.tov <<'TOV'
// MIMETYPE "application/x-vnd.tov-receiver"
window open 10,10 to 200,100, "R", "Receiver"
open #1, "receiver.txt", "w" : print #1, "ready" : close #1
do
  m$ = message$
loop
TOV
"$tov" receiver.tov > receiver.out 2>&1 &
receiver=$!
pids+=($receiver)
wait_for ready receiver.txt || fail "receiver did not start"
kill -STOP $receiver
cat > sender.tov <<'TOV'
on interrupt break
open #1, "sending.txt", "w" : print #1, "sending" : close #1
print message send("application/x-vnd.tov-receiver", "hello")
TOV
"$tov" sender.tov > out.txt 2> err.txt &
sender=$!
pids+=($sender)
wait_for sending sending.txt
sleep 1
interrupt $sender
[ "$status" == "1" ] || fail "stopped receiver: status $status"
grep -q "keyboard interrupt, cannot proceed." err.txt || fail "stopped receiver: [$(cat err.txt)]"
[ "$failures" -eq 0 ]
