#!/bin/bash
# Run inside a session bus of its own: starts the program, hands it a document over D-Bus
# as a file manager does (gdbus and dbus-send), and checks the text the program receives.
# Usage: dbus_open.sh TOV PROGRAM
set -u
tov=$1
program=$2
out=$(mktemp)
trap 'rm -f "$out"; kill $pid 2>/dev/null' EXIT
"$tov" "$program" > "$out" 2>/dev/null &
pid=$!
for _ in $(seq 100); do grep -q ready "$out" && break; sleep 0.1; done
name=org.tov.application.x-vnd.tov-app
gdbus call --session --dest $name --object-path /org/tov/Application \
    --method org.freedesktop.Application.Open "['file:///tmp/document%20one.txt']" "{}" > /dev/null ||
    { echo "gdbus: Open was refused"; exit 1; }
wait $pid
expected=$'ready\n_RefsReceived:/tmp/document one.txt|'
[ "$(cat "$out")" == "$expected" ] || { echo "got [$(cat "$out")]"; exit 1; }
