#!/bin/bash
# Start-up and packaging tests that a golden program cannot express: binding a program
# with two libraries (layout checked byte for byte), running the bound executable, damaged
# trailers, refusals that must leave files alone, interactive input, help texts, the
# embedded-program executable and an installed tov.
# Usage: startup_test.sh TOV EMBEDDED_TEST LIBRARY_DEFAULT [SOURCE_DIR BUILD_DIR]
set -u
tov=$(realpath "$1")
embedded=$(realpath "$2")
library_default=$3
source_dir=${4:-}
build_dir=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect NAME EXPECTED ACTUAL
expect() { [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"; }

# --- Binding a program with two libraries --------------------------------------------------
cat > first.tov <<'TOV'
import second
export sub greet$(who$)
  return "hello " + who$ + second.mark$()
end sub
TOV
cat > second.tov <<'TOV'
export sub mark$()
  return "!"
end sub
export sub twice(n)
  return 2 * n
end sub
TOV
cat > app.tov <<'TOV'
import first
print greet$("world")
print twice(21)
print peek("isbound")
n = peek("argument")
for i = 1 to n
  print peek$("argument")
next i
error "stop at line 9"
TOV
# A bound program starts with the base made at build time (tov-runtime beside tov).
base="$(dirname "$tov")/tov-runtime"
"$tov" -bind app app.tov 2> bind.err
expect "bind status" 0 $?
expect "bind message" "---Info in app.tov, line 10: Successfully bound '$tov' and 'app.tov' into 'app'" "$(cat bind.err)"
{
    cat "$base"
    printf '\nimport first\n'; cat first.tov
    printf '\nimport second\n'; cat second.tov
    printf '\nimport main\n\nimport __END_OF_IMPORT\n'; cat app.tov
} > expected.block
count=$(( $(stat -c %s expected.block) - $(stat -c %s "$base") ))
{ cat expected.block; printf '\nend\nrem %08d\nrem __ToVeLiN_MaGiC_CoOkIe__\n' "$count"; } > expected.app
cmp -s expected.app app || fail "bound layout differs from the expected bytes"
[ -x app ] || fail "bound program is not executable"

out=$(./app -help "two words" 2> app.err); status=$?
expect "bound run output" "$(printf 'hello world!\n42\n1\n-help\ntwo words')" "$out"
expect "bound run status" 1 "$status"
expect "bound run error" "$(printf -- "---Error in %s, line 9: stop at line 9\n---Error: Program stopped due to an error" "$work/app")" "$(cat app.err)"

# A main program of 100 bytes without libraries: "rem 00000137".
printf 'print 1 %091s\n' "" | head -c 99 > hundred.tov; printf '\n' >> hundred.tov
expect "100-byte program" 100 "$(stat -c %s hundred.tov)"
"$tov" -bind hundred hundred.tov 2> /dev/null
expect "count line" "rem 00000137" "$(tail -n 2 hundred | head -n 1)"
expect "100-byte bound run" 1 "$(./hundred)"

# --- Refusals that leave files as they were ------------------------------------------------
cp app.tov app.keep
"$tov" -bind app.tov app.tov 2> refuse.err; status=$?
expect "bind onto main status" 1 "$status"
expect "bind onto main" "$(printf -- "---Error in app.tov, line 10: will not overwrite 'app.tov' with 'app.tov'\n---Error: could not bind '%s' and 'app.tov' into 'app.tov'" "$tov")" "$(cat refuse.err)"
cmp -s app.tov app.keep || fail "bind overwrote its main program"
cp second.tov second.keep
"$tov" -bind ./second.tov app.tov 2> refuse.err
grep -q "will not overwrite './second.tov' with 'second.tov'" refuse.err || fail "bind onto a library: $(cat refuse.err)"
cmp -s second.tov second.keep || fail "bind overwrote a library"
mkdir locked && chmod 500 locked
if [ ! -w locked ]; then
    "$tov" -bind locked/out app.tov 2> refuse.err
    grep -q "could not open 'locked/out' for writing: Permission denied" refuse.err || fail "unwritable output: $(cat refuse.err)"
fi
printf 'print 1/\n' > broken.tov
echo keep > broken_out
"$tov" -bind broken_out broken.tov 2> /dev/null; status=$?
expect "bind of a broken program" 1 "$status"
expect "broken bind output untouched" keep "$(cat broken_out)"
printf 'print 1\n' | "$tov" -bind typed 2> typed.err > /dev/null
grep -q "cannot bind a program when called interactive" typed.err || fail "interactive bind: $(cat typed.err)"
[ ! -e typed ] || fail "interactive bind wrote a file"

# --- Damaged trailers ----------------------------------------------------------------------
size=$(stat -c %s app)
# The count says more than the file holds.
{ head -c $((size - 42)) app; printf 'rem 99999999\nrem __ToVeLiN_MaGiC_CoOkIe__\n'; } > toolong
chmod +x toolong
./toolong 2> damaged.err; status=$?
expect "too long count status" 1 "$status"
grep -q "the program bound into '$work/toolong' is damaged" damaged.err || fail "too long count: $(cat damaged.err)"
{ head -c $((size - 42)) app; printf 'rem 0000x137\nrem __ToVeLiN_MaGiC_CoOkIe__\n'; } > badcount
chmod +x badcount
./badcount 2> damaged.err; expect "bad count status" 1 $?
grep -q "the length line is broken" damaged.err || fail "bad count: $(cat damaged.err)"
{ head -c $((size - 42)) app; printf 'rem %08d\nrem __ToVeLiN_MaGiC_CoOkIe__\n' $((count - 3)); } > shifted
chmod +x shifted
./shifted 2> damaged.err; expect "shifted count status" 1 $?
grep -q "does not start or end where its length line says" damaged.err || fail "shifted count: $(cat damaged.err)"

# --- The command line ----------------------------------------------------------------------
printf 'print "typed"\n\nprint "never"\n' | "$tov" > typed.out 2> typed.err
expect "interactive status" 0 $?
grep -q "^Enter your program and type RETURN twice when done.$" typed.out || fail "no interactive banner"
expect "interactive run" typed "$(tail -n 1 typed.out)"
"$tov" --help 2> help.err; expect "help status" 0 $?
grep -q "^For more help try one of these options:$" help.err || fail "help text: $(cat help.err)"
"$tov" -help-usage 2> usage.err
grep -qF "current dir (default $library_default)" usage.err || fail "usage shows the library default: $(cat usage.err)"
"$tov" -v 2> version.err
grep -q "^tov 1.0, built for Linux" version.err || fail "version text: $(cat version.err)"
"$tov" -lic 2> licence.err
grep -q "WITHOUT ANY WARRANTY" licence.err || fail "licence text"
long=$(printf -- '-%.0s' $(seq 1 20000))
"$tov" "$long" 2> long.err; expect "very long option status" 1 $?
[ "$(wc -c < long.err)" -lt 10100 ] || fail "very long option message not cut"
# Options that need a word, given as the last word.
while IFS=: read -r option message; do
    "$tov" "$option" 2> word.err; status=$?
    expect "$option without its word" "1 ---Error: $message" "$status $(cat word.err)"
done <<'WORDS'
-infolevel:no infolevel specified (type 'tov -help' for help)
-bind:name of bound program to be written is missing
-execute:no commands specified (-h for help)
-librarypath:no library path specified (-h for help)
-docu:no filename specified (-h for help)
WORDS
"$tov" no_such_file.tov 2> missing.err; expect "missing file status" 1 $?
expect "missing file" "---Error: could not open 'no_such_file.tov': No such file or directory" "$(cat missing.err)"
printf 'print "x"\n' > prog.tov
"$tov" "-i d prog.tov" 2>&1 | grep -q "this is tov 1.0" || fail "first argument not split"
# The bound executable named by PATH, started by its bare name.
mkdir -p bin && cp app bin/onpath
out=$(cd / && PATH="$work/bin:/usr/bin:/bin" onpath x 2> /dev/null | tail -n 1)
expect "bound program found through PATH" x "$out"

# --- The executable with an embedded program ------------------------------------------------
out=$("$embedded" -help -- "a b" 2> embedded.err); status=$?
expect "embedded output" "$(printf 'embedded, bound 1\n[-help]\n[--]\n[a b]\nAn embedded test program.')" "$out"
expect "embedded status" 7 "$status"
expect "embedded stderr" "" "$(cat embedded.err)"

# --- Installed tov ---------------------------------------------------------------------------
if [ -n "$build_dir" ]; then
    cmake --install "$build_dir" --prefix "$work/prefix" > /dev/null || fail "cmake --install"
    installed="$work/prefix/bin/tov"
    [ -x "$installed" ] || fail "tov not installed"
    out=$(PATH="$work/prefix/bin:/usr/bin:/bin" tov -execute 'print "installed"' 2>&1)
    expect "installed tov runs" installed "$out"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all start-up and packaging checks passed"
