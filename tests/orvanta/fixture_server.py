#!/usr/bin/python3
# A stand-in for the radio directories on 127.0.0.1, for Orvanta's tests: it answers the
# Radio Browser API paths Orvanta uses and the classic search page with the recorded
# answers in fixtures/, serves playlists and streams, and logs every request (path, query,
# User-Agent) as one JSON line.
#
#   fixture_server.py --fixtures DIR --log FILE --port-file FILE [--port N]
#
# "@BASE@" in a fixture stands for this server's own address. Searches for these names
# behave specially: "slow" never answers in time, "many" and "bench500" give 1,000 and
# 500 generated stations, "error" gives a server error, "hostile" the hostile answer.
import argparse
import csv
import io
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HEADER = ("changeuuid,stationuuid,serveruuid,name,url,url_resolved,homepage,favicon,tags,"
          "country,countrycode,iso_3166_2,state,language,languagecodes,votes,lastchangetime,"
          "lastchangetime_iso8601,codec,bitrate,hls,lastcheckok,lastchecktime,"
          "lastchecktime_iso8601,lastcheckoktime,lastcheckoktime_iso8601,lastlocalchecktime,"
          "lastlocalchecktime_iso8601,clicktimestamp,clicktimestamp_iso8601,clickcount,"
          "clicktrend,ssl_error,geo_lat,geo_long,has_extended_info").split(",")


def generated_csv(count):
    """A search answer of `count` plausible stations, most clicked first."""
    out = io.StringIO()
    writer = csv.DictWriter(out, fieldnames=HEADER, lineterminator="\r\n", restval="")
    writer.writeheader()
    for i in range(1, count + 1):
        writer.writerow({
            "changeuuid": "c0000000-0000-4000-8000-%012d" % i,
            "stationuuid": "50000000-0000-4000-8000-%012d" % i,
            "name": "Generated Station %04d, \"Mix\" Edition" % i,
            "url": "@BASE@/stream/gen%04d" % i, "url_resolved": "@BASE@/stream/gen%04d" % i,
            "homepage": "https://gen%04d.example/" % i, "tags": "pop,rock,generated",
            "country": "Germany", "countrycode": "DE", "language": "german",
            "votes": str(count - i), "codec": "MP3", "bitrate": "128", "hls": "0",
            "lastcheckok": "1", "clickcount": str(10 * (count - i)), "clicktrend": "0",
            "ssl_error": "0", "has_extended_info": "false"})
    return out.getvalue()


class Directory:
    def __init__(self, fixtures, log_path):
        self.fixtures = fixtures
        self.log_path = log_path
        self.lock = threading.Lock()
        self.stations = {}  # uuid -> resolved stream address, from every recorded answer
        for name in sorted(os.listdir(fixtures)):
            if name.endswith(".csv"):
                with open(os.path.join(fixtures, name), newline="", encoding="utf-8") as f:
                    for row in csv.DictReader(f):
                        self.stations[row["stationuuid"]] = row["url_resolved"]

    def log(self, entry):
        with self.lock, open(self.log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, sort_keys=True) + "\n")

    def fixture(self, name, base):
        with open(os.path.join(self.fixtures, name), encoding="utf-8", newline="") as f:
            return f.read().replace("@BASE@", base)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    directory = None

    def log_message(self, *args):
        pass

    def base(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def reply(self, status, body, kind="text/plain; charset=utf-8"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        self.directory.log({"path": parts.path, "query": parts.query, "raw": self.path,
                            "agent": self.headers.get("User-Agent", "")})
        path = parts.path
        csv_kind = "text/csv; charset=utf-8"
        if path.startswith("/csv/stations/topclick/"):
            return self.reply(200, self.directory.fixture("topten.csv", self.base()), csv_kind)
        if path == "/csv/stations/search":
            name = query.get("name", [""])[0]
            tag = query.get("tag", [""])[0]
            if name == "slow" or tag == "slow":
                time.sleep(60)
                return self.reply(200, self.directory.fixture("empty.csv", self.base()), csv_kind)
            if name == "error":
                return self.reply(500, "Internal Server Error")
            if name in ("many", "bench500"):
                text = generated_csv(1000 if name == "many" else 500)
                return self.reply(200, text.replace("@BASE@", self.base()), csv_kind)
            if name == "hostile":
                return self.reply(200, self.directory.fixture("hostile.csv", self.base()), csv_kind)
            if tag == "jazz" or name.lower() == "jazz":
                return self.reply(200, self.directory.fixture("jazz.csv", self.base()), csv_kind)
            return self.reply(200, self.directory.fixture("empty.csv", self.base()), csv_kind)
        if path.startswith("/json/url/"):
            uuid = urllib.parse.unquote(path[len("/json/url/"):])
            resolved = self.directory.stations.get(uuid)
            if resolved is None:
                body = {"ok": False, "message": "station not found", "stationuuid": uuid,
                        "name": "", "url": ""}
            else:
                body = {"ok": True, "message": "retrieved station url", "stationuuid": uuid,
                        "name": "", "url": resolved.replace("@BASE@", self.base())}
            return self.reply(200, json.dumps(body), "application/json")
        if path == "/directory/index.phtml":
            term = urllib.parse.unquote_plus(parts.query[1:] if parts.query.startswith("s") else "")
            page = {"genre=Jazz": "classic_jazz.html", "=Metal": "classic_metal.html"}.get(
                term, "classic_empty.html")
            return self.reply(200, self.directory.fixture(page, self.base()), "text/html")
        if path.startswith("/play/"):
            name = os.path.basename(path)
            stream = self.base() + "/stream/" + name.rsplit(".", 1)[0]
            if name.endswith(".pls"):
                body = "[playlist]\nNumberOfEntries=1\nFile1=%s\nTitle1=%s\nLength1=-1\nVersion=2\n" % (
                    stream, name)
                return self.reply(200, body, "audio/x-scpls")
            return self.reply(200, "#EXTM3U\n#EXTINF:-1,%s\n%s\n" % (name, stream), "audio/x-mpegurl")
        if path.startswith("/stream/"):
            return self.reply(200, b"\xff\xfb\x90\x00" * 64, "audio/mpeg")
        return self.reply(404, "Not Found")

    do_HEAD = do_GET


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    Handler.directory = Directory(args.fixtures, args.log)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    temporary = args.port_file + ".tmp"
    with open(temporary, "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.replace(temporary, args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
