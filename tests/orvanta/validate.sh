#!/bin/sh
# Validates one of Orvanta's desktop files with Debian's validator for its kind:
#   validate.sh desktop-file-validate FILE.desktop
#   validate.sh appstreamcli FILE.metainfo.xml
# Exits 77 (reported as skipped) when the validator is not installed.
set -u
tool=$1 file=$2
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (Debian: desktop-file-utils, appstream): skipped"
    exit 77
fi
case $tool in
desktop-file-validate) out=$(desktop-file-validate "$file" 2>&1) ;;
appstreamcli) out=$(appstreamcli validate --no-net --explain "$file" 2>&1) ;;
*) echo "unknown validator $tool"; exit 2 ;;
esac
status=$?
printf '%s\n' "$out"
# desktop-file-validate reports hints with status 0; they are faults too.
if [ $status -ne 0 ] || printf '%s' "$out" | grep -q -e 'error:' -e 'warning:' -e '^E:' -e '^W:'; then
    echo "FAILED: $file does not validate"
    exit 1
fi
