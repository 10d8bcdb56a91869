#!/bin/bash
# Where the process meets its environment: closed standard descriptors, memory limits,
# read errors of program files, the first argument of an interpreter line, planted
# libraries. Each case states what a user would see.
# Usage: reliability_test.sh TOV
set -u
tov=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect NAME EXPECTED ACTUAL
expect() { [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"; }

# --- Closed standard descriptors are never taken over --------------------------------------
cat > opens.tov <<'TOV'
open #1, "data.txt", "w"
print #1, "data"
close #1
print "to the terminal"
TOV
rm -f data.txt
"$tov" opens.tov >&- 2> err.txt
expect "closed stdout: status" 1 $?
expect "closed stdout: the data file holds the data only" "data" "$(cat data.txt)"
grep -q "could not write to standard output" err.txt || fail "closed stdout: no write error reported: $(cat err.txt)"
rm -f data.txt
"$tov" opens.tov 2>&- > out.txt
expect "closed stderr: the data file holds the data only" "data" "$(cat data.txt)"
expect "closed stderr: output" "to the terminal" "$(cat out.txt)"
cat > reads.tov <<'TOV'
open #1, "data.txt", "w"
print #1, "from the file"
close #1
open #2, "data.txt", "r"
input a$
print "read [", a$, "]"
TOV
"$tov" reads.tov <&- > out.txt 2>&1
expect "closed stdin: INPUT does not read the program's file" "?read []" "$(cat out.txt)"

# --- Memory exhaustion outside the interpreter's own allocator -----------------------------
# (Not under the address sanitizer, whose shadow memory does not fit such a limit.)
if [ -z "${ASAN_OPTIONS:-}" ]; then
(ulimit -d 200000
 "$tov" -execute 'for i = 1 to 10000000 : compile "sub s" + str$(i) + "() : end sub" : next i') \
    > out.txt 2> err.txt
expect "commands without memory: status" 1 $?
grep -q "^---Fatal in command line, line 1: Can't malloc [0-9]* bytes of memory$" err.txt ||
    fail "commands without memory: $(head -c 300 err.txt)"
fi

# --- A shell command killed by the keyboard's interrupt is an interrupt of the program ----
printf 'on interrupt break\nprint system("kill -INT $$")\nprint "went on"\n' > interrupted.tov
"$tov" interrupted.tov > out.txt 2> err.txt
expect "interrupted shell command: status" 1 $?
expect "interrupted shell command: the program stops" "" "$(cat out.txt)"
grep -q "keyboard interrupt, cannot proceed." err.txt || fail "interrupted shell command: $(cat err.txt)"
printf 'on interrupt continue\nprint system("kill -INT $$")\nprint "went on"\n' > continued.tov
expect "interrupted shell command under ON INTERRUPT CONTINUE" "$(printf '130\nwent on')" \
    "$("$tov" continued.tov 2>&1)"

# --- Read errors are not the end of a file -------------------------------------------------
mkdir -p dir lib.tov
"$tov" dir 2> err.txt
expect "a directory as program: status" 1 $?
expect "a directory as program" "---Error: could not open 'dir': Is a directory" "$(cat err.txt)"
echo 'import lib' > imports.tov
"$tov" imports.tov 2> err.txt
expect "a directory as library: status" 1 $?
expect "a directory as library" "---Error in imports.tov, line 1: could not open 'lib.tov': Is a directory" \
    "$(head -1 err.txt)"
printf 'input a$\nprint "got [", a$, "]"\n' > input.tov
"$tov" input.tov < dir > out.txt 2> err.txt
expect "a directory as standard input: status" 1 $?
expect "a directory as standard input" "---Error in input.tov, line 1: could not read standard input: Is a directory" \
    "$(head -1 err.txt)"
"$tov" /proc/self/mem 2> err.txt
expect "an unreadable program: status" 1 $?
grep -q "could not read '/proc/self/mem': Input/output error" err.txt ||
    fail "an unreadable program: $(cat err.txt)"

# --- The first argument is split only as an interpreter line's options ---------------------
echo 'print "blank name"' > "my prog.tov"
expect "a file name with a blank" "blank name" "$("$tov" "my prog.tov" 2>&1)"
printf 'print "odd name"\n' > 'song.tov -execute system("touch pwned")'
"$tov" 'song.tov -execute system("touch pwned")' > out.txt 2>&1
expect "a file name that looks like options runs as a file" "odd name" "$(cat out.txt)"
[ -e pwned ] && fail "a file name was run as options"
printf '#!%s -infolevel warning\nprint "script"\n' "$tov" > script.tov
chmod +x script.tov
expect "an interpreter line's options are split" "script" "$(./script.tov 2>&1)"

# --- A GUI library planted beside the executable is not loaded ---------------------------
if command -v cc > /dev/null; then
    mkdir -p shared
    chmod 777 shared
    cp "$tov" shared/tov
    printf '#include <stdio.h>\n__attribute__((constructor)) static void planted(void)\n{ puts("planted library ran"); }\n' > planted.c
    cc -shared -fPIC -o shared/libtovgui.so planted.c
    echo 'window open 0,0 to 50,50, "W", "W"' > window.tov
    shared/tov window.tov > out.txt 2>&1
    grep -q "planted library ran" out.txt && fail "a library in a world-writable directory was loaded"
    chmod 755 shared
    if [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1; then
        chown nobody shared/libtovgui.so
        shared/tov window.tov > out.txt 2>&1
        grep -q "planted library ran" out.txt && fail "a library of another user was loaded"
        chown 0 shared/libtovgui.so
    fi
    shared/tov window.tov > out.txt 2>&1
    grep -q "planted library ran" out.txt || fail "the owner's own library beside the executable was not loaded"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
