#!/bin/sh
# Runs a command on the current X display under a window manager: starts the manager,
# waits until it has taken the screen, runs the command and ends the manager again.
#   window_manager.sh <window manager> <command> [arguments...]
manager=$1
shift
"$manager" >/dev/null 2>&1 &
manager_pid=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
        echo "window_manager.sh: $manager did not take the screen" >&2
        kill $manager_pid 2>/dev/null
        exit 1
    fi
    sleep 0.1
done
"$@"
status=$?
kill $manager_pid 2>/dev/null
wait $manager_pid 2>/dev/null
exit $status
