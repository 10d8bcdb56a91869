#!/bin/bash
# Without a session bus, a program's first window on an X display must start no bus daemon
# (one autolaunched by dbus-launch would outlive the program). Runs inside xvfb-run.
# Usage: no_bus_daemon.sh TOV
set -u
tov=$(realpath "$1")
command -v dbus-launch > /dev/null || { echo "dbus-launch is missing: skipped"; exit 77; }
mark="tov-no-bus-$$-$RANDOM"
program=$(mktemp --suffix=.tov)
runtime=$(mktemp -d)
trap 'rm -rf "$program" "$runtime"' EXIT
printf 'window open 10,10 to 100,100, "W", "x"\nwait 0.5\nwindow close "W"\n' > "$program"
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime" TOV_TEST_MARK="$mark" \
    QT_QPA_PLATFORM=xcb "$tov" "$program" || { echo "the program failed"; exit 1; }
sleep 0.5
for pid in $(pgrep -x dbus-daemon); do
    if tr '\0' '\n' < /proc/$pid/environ 2>/dev/null | grep -q "^TOV_TEST_MARK=$mark$"; then
        kill "$pid"
        echo "a bus daemon was started for the program and is still running"
        exit 1
    fi
done
