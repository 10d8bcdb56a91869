#!/bin/bash
# The example programs: each console example runs to a normal end without a message (with
# two arguments and no input), each GUI example compiles (they wait for the user), and every
# example says in its first lines how to run it.
# Usage: examples_test.sh TOV EXAMPLES_DIR
set -u
tov=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2"/*.tov "$work"/
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for example in *.tov; do
    if head -n 1 "$example" | grep -q '^// library'; then
        continue
    fi
    head -n 3 "$example" | grep -qi 'run it' || fail "$example does not say how to run it"
    if grep -qi '^ *window open' "$example"; then
        "$tov" -check "$example" > out.txt 2> err.txt || fail "$example does not compile: $(cat err.txt)"
        grep -q -- '---Error' err.txt && fail "$example: $(cat err.txt)"
    else
        timeout 20 "$tov" "$example" one two < /dev/null > out.txt 2> err.txt; status=$?
        [ "$status" -eq 0 ] || fail "$example ended with $status: $(cat err.txt)"
        [ -s err.txt ] && fail "$example wrote to standard error: $(cat err.txt)"
    fi
done
[ -x startup_bind_app ] && ./startup_bind_app x > out.txt 2>&1 || fail "startup_bind.tov did not bind a program"
if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all examples passed"
