#!/bin/bash
# Checks a generated or installed desktop file with the tool of the desktop it is for.
# Usage: desktop_test.sh CHECK DOCS_BUILD_DIR SOURCE_DIR
#   man          man --warnings renders the manual pages without a warning
#   syntax-gtk   the GtkSourceView language validates against GtkSourceView's schemas
#   syntax-kate  KSyntaxHighlighting loads the definition and highlights a program with it
#   syntax-vim   Vim loads the syntax and file-type files without an error
#   mime         the file type database knows .tov files and tov scripts as text/x-tov
#   completion   the bash completion offers options, infolevels and program files
set -u
check=$1
docs=$(realpath "$2")
source=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C.UTF-8
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat > sample.tov <<'TOV'
// a comment
rem another comment
sub twice$(a$)
  return a$ + "\t" + a$
end sub
for i = 1 to 3: print twice$(str$(i * pi)), mid$("abc", 2, 1): next i
TOV

case $check in
man)
    for page in "$docs"/man/*.1; do
        man --warnings -l "$page" > rendered.txt 2> warnings.txt || fail "man could not render $page"
        [ -s warnings.txt ] && fail "$(basename "$page"): $(cat warnings.txt)"
        grep -q "SYNOPSIS" rendered.txt || fail "$(basename "$page") has no SYNOPSIS"
    done
    ;;
syntax-gtk)
    for version in 4 5; do
        # The schema GtkSourceView installs beside its own language definitions.
        schema=$(find /usr/share/gtksourceview-$version -name language2.rng | head -n 1)
        [ -n "$schema" ] || { fail "GtkSourceView $version: no schema installed"; continue; }
        xmllint --noout --relaxng "$schema" "$docs/syntax/tov.lang" 2> lint.txt ||
            fail "GtkSourceView $version: $(cat lint.txt)"
    done
    ;;
syntax-kate)
    mkdir -p data/org.kde.syntax-highlighting/syntax
    cp "$docs/syntax/tov.xml" data/org.kde.syntax-highlighting/syntax/
    xmllint --noout "$docs/syntax/tov.xml" || fail "tov.xml is not well-formed XML"
    export XDG_DATA_DIRS="$work/data" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen
    kate-syntax-highlighter --list 2> list.err | grep -qx "tov BASIC" ||
        fail "KSyntaxHighlighting does not list tov BASIC: $(cat list.err)"
    kate-syntax-highlighter -f html -s "tov BASIC" -o sample.html sample.tov 2> html.err ||
        fail "highlighting failed: $(cat html.err)"
    [ -s html.err ] && fail "KSyntaxHighlighting warns: $(cat html.err)"
    # Keywords, functions and comments each get a style of their own.
    for word in 'sub' 'mid\$' '// a comment'; do
        grep -q "<span[^>]*>$word" sample.html || fail "\"$word\" is not highlighted"
    done
    ;;
syntax-vim)
    mkdir -p vim/syntax vim/ftdetect
    cp "$docs/syntax/tov.vim" vim/syntax/tov.vim
    cp "$source/packaging/desktop/tov-ftdetect.vim" vim/ftdetect/tov.vim
    printf '#!/usr/bin/env tov\nprint 1\n' > script
    cat > check.vim <<VIM
set rtp^=$work/vim
filetype on
syntax on
runtime! ftdetect/*.vim
silent edit sample.tov
let result = [&filetype, synIDattr(synID(3, 1, 1), "name"), synIDattr(synID(6, 30, 1), "name")]
silent edit script
call writefile(result + [&filetype], "result.txt")
qa!
VIM
    vim -es -N -u NONE -i NONE -S check.vim > vim.out 2>&1
    status=$?
    [ "$status" -eq 0 ] || fail "vim ended with $status: $(cat vim.out)"
    expected=$(printf 'tov\ntovKeyword\ntovFunction\ntov')
    [ "$(cat result.txt)" == "$expected" ] || fail "vim: expected [$expected], got [$(cat result.txt)] $(cat vim.out)"
    ;;
mime)
    mkdir -p data/mime/packages
    cp "$source/packaging/desktop/tov-mime.xml" data/mime/packages/tov.xml
    xmllint --noout data/mime/packages/tov.xml || fail "tov-mime.xml is not well-formed XML"
    export XDG_DATA_DIRS="$work/data:/usr/share" XDG_DATA_HOME="$work/data"
    update-mime-database data/mime 2> update.err || fail "update-mime-database: $(cat update.err)"
    [ -s update.err ] && fail "update-mime-database warns: $(cat update.err)"
    printf 'print 1\n' > program.tov
    printf '#!/usr/local/bin/tov\nprint 1\n' > script1
    printf '#!/usr/bin/env tov\nprint 1\n' > script2
    printf '#!/usr/bin/tov -i n\nprint 1\n' > script3
    printf '#!/bin/sh\necho tov\n' > shell
    for file in program.tov script1 script2 script3 shell; do
        type=$(gio info -a standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
        case $file in shell) want=application/x-shellscript ;; *) want=text/x-tov ;; esac
        [ "$type" == "$want" ] || fail "$file: content type [$type], expected [$want]"
    done
    ;;
completion)
    complete() { :; } # the file registers itself; only the function is exercised here
    source "$source/packaging/desktop/tov.bash-completion"
    touch prog.tov notes.txt
    mkdir libs
    try() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tov; printf '%s\n' "${COMPREPLY[@]}" | sort | xargs; }
    [ "$(try tov -inf)" == "-infolevel" ] || fail "option: $(try tov -inf)"
    [ "$(try tov -infolevel w)" == "warning" ] || fail "infolevel: $(try tov -infolevel w)"
    [ "$(try tov "")" == "libs prog.tov sample.tov" ] || fail "files: $(try tov "")"
    [ "$(try tov prog.tov -he)" == "" ] || fail "program arguments: $(try tov prog.tov -he)"
    [ "$(try tov -librarypath l)" == "libs" ] || fail "library path: $(try tov -librarypath l)"
    ;;
*)
    echo "unknown check $check"
    exit 2
    ;;
esac
if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "$check: all checks passed"
