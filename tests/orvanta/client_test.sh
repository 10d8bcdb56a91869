#!/bin/sh
# Orvanta's directory client against the fixture server on 127.0.0.1: runs the programs
# in client/ (golden programs: their expectations are written inside) with the library
# beside them, then checks the requests the server saw and that no hostile text ran.
#   client_test.sh GOLDEN_RUNNER TOV SOURCE_DIR WORK_DIR
set -u
runner=$1 tov=$2 src=$3 work=$4
here=$src/tests/orvanta
rm -rf "$work" && mkdir -p "$work" || exit 1
cp "$here"/client/*.tov "$src/app/directory.tov" "$work/" || exit 1
log=$work/requests.log
/usr/bin/python3 "$here/fixture_server.py" --fixtures "$here/fixtures" --log "$log" \
    --port-file "$work/port" 2> "$work/server.err" &
server=$!
trap 'kill $server 2>/dev/null' EXIT
for i in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "the fixture server did not start"; cat "$work/server.err"; exit 1; }
ORVANTA_FIXTURE=http://127.0.0.1:$(cat "$work/port")
export ORVANTA_FIXTURE

failed=0
fail() { echo "FAILED: $*"; failed=1; }
for program in "$work"/*.tov; do
    case $(basename "$program") in directory.tov) continue ;; esac
    "$runner" --timeout 60 "$tov" "$program" || fail "$(basename "$program")"
done

# What the server saw: the paths and queries of each kind of request, and that every
# request names Orvanta and its version.
expect_request() {
    grep -qF -- "$1" "$log" || fail "no request with $1"
}
expect_request '"path": "/csv/stations/topclick/10", "query": "hidebroken=true"'
expect_request '"query": "tag=jazz&order=clickcount&reverse=true&hidebroken=true&limit=500"'
expect_request '"query": "name=Miles%20Davis%20%26%20Co&order=clickcount&reverse=true&hidebroken=true&limit=500"'
expect_request '"path": "/json/url/96062a02-0601-11e8-ae97-52543be04c02"'
expect_request '"raw": "/directory/index.phtml?sgenre=Jazz"'
expect_request '"raw": "/directory/index.phtml?s=Metal"'
expect_request "\"raw\": \"/play/x';touch%20pwned-url;'.pls\""
# (wget itself may write the encoded quote %27 as a quote again.)
expect_request '"path": "/json/url/96062d84-0601-11e8-ae97-52543be04c84'
expect_request '%3Btouch%20pwned-uuid%3B'
others=$(grep -vc '"agent": "Orvanta/1.0"' "$log")
[ "$others" -eq 0 ] || fail "$others requests without the User-Agent Orvanta/1.0"
# The hostile texts would have made these files, in the programs' directory or here.
if ls "$work"/pwned* ./pwned* 2>/dev/null; then fail "a hostile text ran as a command"; fi
[ $failed -eq 0 ] && echo "all client checks passed ($(wc -l < "$log") requests)"
exit $failed
