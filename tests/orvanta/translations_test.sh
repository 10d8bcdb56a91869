#!/bin/sh
# Every text that Orvanta shows through translate$ has a German entry in de.po, none of
# them holds a ":" (translate$ looks up the parts between colons on their own), and the
# catalog built from de.po is there.
#   translations_test.sh SOURCE_DIR CATALOG
set -u
src=$1 catalog=$2
po=$src/packaging/orvanta/de.po
failed=0
# The literals of translate$(...) in the program, and the failure texts the library gives
# (job_failure$ and fav_write$), which the program translates.
texts=$( { grep -o 'translate\$("[^"]*")' "$src/app/orvanta.tov" | sed 's/^translate\$("//; s/")$//'
           sed -n '/^export sub job_failure\$/,/^end sub/p; /^export sub fav_write\$/,/^end sub/p' \
               "$src/app/directory.tov" | grep -o 'return "[^"]*"' | sed 's/^return "//; s/"$//'
         } | sort -u)
[ -n "$texts" ] || { echo "no texts found in the program"; exit 1; }
echo "$texts" | while IFS= read -r text; do
    case $text in
    *:*) echo "the text \"$text\" holds a colon"; exit 1 ;;
    esac
    grep -qxF "msgid \"$text\"" "$po" || { echo "de.po has no entry for \"$text\""; exit 1; }
done || failed=1
msgfmt --check -o /dev/null "$po" || failed=1
[ -s "$catalog" ] || { echo "the catalog $catalog was not built"; failed=1; }
[ $failed -eq 0 ] && echo "$(echo "$texts" | wc -l) texts translated"
exit $failed
