#!/bin/bash
# An install that is moved to another prefix, and bound programs that travel alone: tov is
# installed into a temporary prefix, the prefix is moved, and a GUI program and an import
# run from there; a bound GUI program is copied alone into an empty directory and runs
# under QT_QPA_PLATFORM=offscreen; a GUI library whose Qt is missing is named in the message.
# Usage: install_test.sh BUILD_DIR CXX_COMPILER
set -u
build_dir=$(realpath "$1")
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
export QT_QPA_PLATFORM=offscreen LC_ALL=C

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect NAME EXPECTED ACTUAL
expect() { [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"; }

cat > shapes.tov <<'TOV'
export sub area(w, h)
  return w * h
end sub
TOV
cat > gui.tov <<'TOV'
import shapes
window open 50,50 to 249,149, "Main_", "Moved"
draw rect 10,10 to 40,40, "Main_"
print "area ", area(6, 7)
print "width ", window get "Main_", "width"
window close "Main_"
TOV
expected_gui=$(printf 'area 42\nwidth 199')

# --- Install, move the prefix, run from there --------------------------------------------
cmake --install "$build_dir" --prefix "$work/first" > install.log 2>&1 || fail "cmake --install: $(cat install.log)"
cp shapes.tov "$work/first/lib/tov/" || fail "no library directory in the install"
mv "$work/first" "$work/moved"
tov="$work/moved/bin/tov"
mkdir run && cp gui.tov run/
out=$(cd run && "$tov" gui.tov 2>&1); status=$?
expect "moved install: GUI program and import" "$expected_gui" "$out"
expect "moved install: status" 0 "$status"
"$tov" -help-usage 2> usage.err
grep -qF "(default $work/moved/lib/tov)" usage.err || fail "usage names the moved library directory: $(cat usage.err)"
for file in share/man/man1/tov.1 share/doc/tov/examples/hello.tov share/mime/packages/tov.xml \
            share/icons/hicolor/scalable/mimetypes/text-x-tov.svg share/bash-completion/completions/tov \
            share/vim/vimfiles/syntax/tov.vim share/vim/vimfiles/ftdetect/tov.vim \
            share/org.kde.syntax-highlighting/syntax/tov.xml; do
    [ -s "$work/moved/$file" ] || fail "not installed: $file"
done
for version in 4 5; do
    [ -n "$(find "$work/moved/share/gtksourceview-$version" -name tov.lang -size +0 2>/dev/null)" ] ||
        fail "not installed: the GtkSourceView $version language definition"
done

# --- A bound GUI program alone in an empty directory ---------------------------------------
(cd run && "$tov" -bind "$work/app" gui.tov 2> bind.err) || fail "bind: $(cat run/bind.err)"
mkdir alone && cp app alone/ && rm app
out=$(cd alone && ./app 2>&1); status=$?
expect "bound program alone: output" "$expected_gui" "$out"
expect "bound program alone: status" 0 "$status"
# The base carries the interpreter and the GUI library without their debug information, so
# the bound program is smaller than the two of them as built (in an instrumented build the
# stripped library alone can outweigh tov with its debug information).
size=$(stat -c %s alone/app)
built=$(( $(stat -c %s "$build_dir/tov") + $(stat -c %s "$build_dir/libtovgui.so") ))
[ "$size" -lt "$built" ] || fail "bound program is $size bytes, more than tov and its GUI library ($built)"
if readelf -S alone/app | grep -q '\.debug_'; then fail "bound program has debug sections"; fi

# --- Qt missing: the message names the library -------------------------------------------
mkdir fake && cp "$build_dir/tov" fake/
printf 'int qt_stub;\n' > stub.cpp
"$cxx" -shared -fPIC -o libQt6Nothing.so.6 -Wl,-soname,libQt6Nothing.so.6 stub.cpp &&
    "$cxx" -shared -fPIC -o fake/libtovgui.so stub.cpp -L. -Wl,--no-as-needed -l:libQt6Nothing.so.6 ||
    fail "cannot build the stand-in libraries"
rm -f libQt6Nothing.so.6
out=$(fake/tov -execute 'window open 0,0 to 99,99, "W", "T"' 2>&1); status=$?
expect "Qt missing: message" "---Error in command line, line 1: the GUI library needs libQt6Nothing.so.6, which is not installed (Qt 6; on Debian: apt-get install libqt6nothing6)" "$out"
expect "Qt missing: status" 255 "$status"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all install and binding checks passed"
