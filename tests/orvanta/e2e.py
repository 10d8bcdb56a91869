#!/usr/bin/python3
# End-to-end tests of the real orvanta executable on an X display (run under xvfb-run):
# a whole session against the fixture Radio Browser (default favourite, genre search, the
# list, selecting, adding a favourite twice, opening the web site, playing, managing the
# favourites, quitting and starting again), and the failures: server down, a server too
# slow, an empty result, the classic directory's genre retry, a hostile answer and 1,000
# results.
#   e2e.py ORVANTA WORK_DIR [SCENARIO ...]
import os
import re
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import FAV_WINDOW, Failure, Orvanta, Server, find_window, fresh, wait_for  # noqa: E402

RED, GREEN, BLACK = (255, 0, 0), (0, 150, 0), (0, 0, 0)


def check(condition, what):
    if not condition:
        raise Failure(what)


def status_colour(app):
    """The colour of the status line's text: red, green or black, from a screenshot."""
    shot = os.path.join(app.work, "status.png")
    subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "x11_window.py"),
                    "shot", "Orvanta", shot], check=True)
    data = open(shot, "rb").read()
    width, height = struct.unpack(">II", data[16:24])
    raw = zlib.decompress(data[data.index(b"IDAT") + 4:-16])
    counts = {RED: 0, GREEN: 0, BLACK: 0}
    stride = 1 + 3 * width
    for y in range(height - 14, height):
        for x in range(width):
            at = y * stride + 1 + 3 * x
            pixel = tuple(raw[at:at + 3])
            for colour in counts:
                if all(abs(a - b) <= 40 for a, b in zip(pixel, colour)):
                    counts[colour] += 1
    return max(counts, key=counts.get) if max(counts.values()) > 10 else None


def wait_status(app, colour, what):
    wait_for("the status line to show " + what, lambda: status_colour(app) == colour, 15)


def select_row(app, n, window=None):
    """Clicks row n until the program reports its selection (the list may still be filling)."""
    name = "LB_favourites_" if window else "LB_streams_"
    def selected():
        app.row(n, window)
        time.sleep(0.15)
        return ("%s:_Select:%d|" % (name, n)) in app.printed_since()
    wait_for("row %d of %s to be selected" % (n, name), selected, 15)
    app.wait_output("%s:_Select:%d|" % (name, n))


def no_row(app, n):
    """Row n cannot be selected: the list has fewer rows."""
    app.row(n)
    time.sleep(0.4)
    check("LB_streams_:_Select:%d|" % n not in app.printed_since(), "the list has a row %d" % n)


def opened_after(app, count, what):
    return wait_for(what, lambda: app.opened()[count:] if len(app.opened()) > count else None)


def dismiss_alert(app):
    # What the program prints before a modal alert may wait in its output buffer until the
    # alert is closed, so the alert's window is what tells that it came.
    alert = wait_for("the alert", lambda: find_window("Alert!"), 5)
    subprocess.run(["xdotool", "windowfocus", "--sync", alert], capture_output=True)
    app.key("Return")
    wait_for("the alert to close", lambda: not find_window("Alert!"), 10)


def session(orvanta, work):
    server = Server(work)
    app = Orvanta(orvanta, work, server.base)
    try:
        app.start()
        # An empty settings directory: the default favourite is offered and plays.
        app.choose("DB_favourites_", lambda: app.key("Return"), "DB_favourites_:https://www.radioswissjazz.ch/|")
        app.press("IBTN_fav_")
        app.wait_output("IBTN_fav_|")
        first = opened_after(app, 0, "the default favourite to be opened")[0]
        check(first.endswith(".m3u"), "the default favourite opened %r" % first)
        copy = open(os.path.join(work, "opened-" + os.path.basename(first))).read()
        check("https://stream.srg-ssr.ch/m/rsj/mp3_128" in copy, "the default playlist holds %r" % copy)

        # A genre search asks for the tag, with Orvanta's user agent.
        app.choose_genre("Jazz")
        app.press("BTN_search_")
        app.wait_output("BTN_search_|")
        asked = server.wait_request("for the jazz tag", lambda r: r["path"] == "/csv/stations/search")[0]
        check(asked["query"] == "tag=jazz&order=clickcount&reverse=true&hidebroken=true&limit=500",
              "the search asked %r" % asked["query"])
        check(asked["agent"] == "Orvanta/1.0", "the user agent was %r" % asked["agent"])
        wait_status(app, BLACK, "the loaded stations")

        # Six stations; the two named "Radio Swiss Jazz" are both listed, each with its own
        # web site, so the rows stay aligned with the results.
        select_row(app, 6)
        no_row(app, 7)
        select_row(app, 3)
        opened = len(app.opened())
        app.press("BTN_website_")
        app.wait_output("BTN_website_|")
        check(opened_after(app, opened, "the web site")[0] == "https://www.radioswissjazz.example/aac",
              "Open website opened %r" % app.opened()[opened:])

        # Adding it twice: the second time the alert, and the file stays as it was.
        app.press("BTN_addtofavourite_")
        app.wait_output("BTN_addtofavourite_|")
        wait_status(app, GREEN, "the added favourite")
        favourites = app.favourites()
        check(favourites == ["https://stream.srg-ssr.ch/m/rsj/mp3_128###https://www.radioswissjazz.ch/",
                             server.base + "/stream/swissjazz-aac###https://www.radioswissjazz.example/aac"],
              "the favourites file holds %r" % favourites)
        app.press("BTN_addtofavourite_")
        dismiss_alert(app)
        app.wait_output("BTN_addtofavourite_|")
        check(app.favourites() == favourites, "the second add changed the favourites")

        # Playing registers the click and hands the stream to the opener in a playlist.
        opened = len(app.opened())
        app.press("IBTN_launch_")
        server.wait_request("registering the play", lambda r: r["path"] == "/json/url/96062a66-0601-11e8-ae97-52543be04c66")
        played = opened_after(app, opened, "the played station")[0]
        copy = open(os.path.join(work, "opened-" + os.path.basename(played))).read()
        check(server.base + "/stream/swissjazz-aac" in copy, "the played playlist holds %r" % copy)

        # A station whose address is a .pls playlist: added, then played from the favourites,
        # which downloads the playlist and hands it on with its extension.
        select_row(app, 1)
        app.press("BTN_addtofavourite_")
        wait_for("the third favourite", lambda: len(app.favourites()) == 3)
        app.choose("DB_favourites_", lambda: app.key("End", "Return"), "DB_favourites_:https://www.jazz24.example/|")
        opened = len(app.opened())
        app.press("IBTN_fav_")
        server.wait_request("the playlist", lambda r: r["path"] == "/play/jazz24.pls")
        played = opened_after(app, opened, "the downloaded playlist")[0]
        check(played.endswith(".pls"), "the playlist was opened as %r" % played)
        copy = open(os.path.join(work, "opened-" + os.path.basename(played))).read()
        check(copy.startswith("[playlist]"), "the downloaded playlist holds %r" % copy)

        # Managing: delete the default favourite, save.
        app.press("IBTN_manage_")
        app.wait_output("IBTN_manage_|")
        manager = wait_for("the favourites window", lambda: find_window("Favourites"), 10)
        select_row(app, 1, manager)
        app.click(*FAV_WINDOW["BTN_del_fav_"], window=manager)
        app.wait_output("BTN_del_fav_|")
        app.click(*FAV_WINDOW["BTN_accept_fav_"], window=manager)
        app.wait_output("BTN_accept_fav_|")
        wait_for("the favourites window to close", lambda: not find_window("Favourites"), 10)
        kept = [server.base + "/stream/swissjazz-aac###https://www.radioswissjazz.example/aac",
                server.base + "/play/jazz24.pls###https://www.jazz24.example/"]
        check(app.favourites() == kept, "after deleting, the favourites are %r" % app.favourites())

        check(app.close() == 0, "orvanta ended with status %s" % app.process.returncode)
        check(app.temporary_dirs() == [], "the temporary directory stayed: %r" % app.temporary_dirs())
        check(app.favourites() == kept, "quitting changed the favourites to %r" % app.favourites())

        # Started again, the favourites are there: the first one plays its stream.
        app.start()
        app.choose("DB_favourites_", lambda: app.key("Home", "Return"),
                   "DB_favourites_:https://www.radioswissjazz.example/aac|")
        app.close()
        check(app.favourites() == kept, "the second run changed the favourites to %r" % app.favourites())
        check(app.temporary_dirs() == [], "the second run left its temporary directory")
    finally:
        app.kill()
        server.stop()


def server_down(orvanta, work):
    app = Orvanta(orvanta, work, "http://127.0.0.1:9")
    try:
        app.start()
        app.press("BTN_search_")
        app.wait_output("BTN_search_|")
        wait_status(app, RED, "the failed search")
        no_row(app, 1)
        # The logo opens the directory's home page.
        app.press("IBTN_logo_")
        check(opened_after(app, 0, "the home page")[0] == "https://www.radio-browser.info/", "the logo opened %r" % app.opened())
        check(app.close() == 0, "orvanta did not end cleanly")
    finally:
        app.kill()


def slow_server(orvanta, work):
    server = Server(work)
    os.makedirs(os.path.join(work, "config", "Vandrel", "Orvanta"), exist_ok=True)
    with open(os.path.join(work, "config", "Vandrel", "Orvanta", "settings"), "w") as f:
        f.write("timeout = 3\n")
    app = Orvanta(orvanta, work, server.base)
    try:
        app.start()
        app.press("TC_artist_")
        app.type("slow")
        app.key("Return")
        app.wait_output("TC_artist_:slow|")
        server.wait_request("for slow", lambda r: "name=slow" in r["query"])
        began = time.time()
        # While the search waits the window answers: the About alert comes and goes.
        app.press("BTN_about_")
        dismiss_alert(app)
        app.wait_output("BTN_about_|")
        wait_status(app, RED, "the search that timed out")
        check(time.time() - began < 10, "the time limit of 3 s took %.1f s" % (time.time() - began))
        # A second slow search is cut short by closing the window.
        app.press("BTN_searchartist_")
        app.wait_output("BTN_searchartist_|")
        time.sleep(0.5)
        began = time.time()
        check(app.close() == 0, "orvanta did not end cleanly")
        check(time.time() - began < 2.5, "closing during a search took %.1f s" % (time.time() - began))
        check(app.temporary_dirs() == [], "the temporary directory stayed")
    finally:
        app.kill()
        server.stop()


def empty_result(orvanta, work):
    server = Server(work)
    app = Orvanta(orvanta, work, server.base)
    try:
        app.start()
        app.press("TC_artist_")
        app.type("Miles Davis")
        app.press("BTN_searchartist_")
        app.wait_output("BTN_searchartist_|")
        asked = server.wait_request("by name", lambda r: "name=" in r["query"])[0]
        check(asked["query"].startswith("name=Miles%20Davis&"), "the name search asked %r" % asked["query"])
        wait_status(app, RED, "no streams")
        # A quick click (a touchpad's tap) ends the field's editing, which searches, and
        # asks for the same search before the button is disabled: one request.
        searches = [r for r in server.requests() if r["path"] == "/csv/stations/search"]
        check(len(searches) == 1, "the typed name was searched %d times" % len(searches))
        no_row(app, 1)
        app.close()
    finally:
        app.kill()
        server.stop()


def classic_retry(orvanta, work):
    server = Server(work)
    app = Orvanta(orvanta, work, "classic:" + server.base)
    try:
        app.start()
        app.choose_genre("Metal")
        app.press("BTN_search_")
        server.wait_request("the retry", lambda r: r["raw"] == "/directory/index.phtml?s=Metal")
        raws = [r["raw"] for r in server.requests()]
        check(raws == ["/directory/index.phtml?sgenre=Metal", "/directory/index.phtml?s=Metal"],
              "the classic directory was asked %r" % raws)
        select_row(app, 1)
        no_row(app, 2)
        app.press("BTN_website_")
        check(opened_after(app, 0, "the web site")[0] == "http://www.metalonly.example/", "wrong web site")
        # The genre Jazz: the title-less row is left out, the repeated title listed twice,
        # each row with its own station.
        app.choose_genre("Jazz")
        app.press("BTN_search_")
        server.wait_request("jazz", lambda r: r["raw"] == "/directory/index.phtml?sgenre=Jazz")
        select_row(app, 3)
        no_row(app, 4)
        app.press("BTN_website_")
        check(opened_after(app, 1, "the web site")[0] == "http://www.bebop2.example/", "row 3 is not Bebop Radio 2")
        app.press("IBTN_launch_")
        server.wait_request("the playlist", lambda r: r["path"] == "/play/jazz4.pls")
        played = opened_after(app, 2, "the playlist")[0]
        check(played.endswith(".pls"), "the classic playlist was opened as %r" % played)
        app.close()
    finally:
        app.kill()
        server.stop()


def hostile(orvanta, work):
    server = Server(work)
    app = Orvanta(orvanta, work, server.base)
    try:
        app.start()
        app.press("TC_artist_")
        app.type("hostile")
        app.key("Return")
        server.wait_request("hostile", lambda r: "name=hostile" in r["query"])
        for n in (1, 2, 3, 4):
            select_row(app, n)
            app.press("BTN_website_")
            app.press("BTN_addtofavourite_")
            app.press("IBTN_launch_")
            app.wait_output("IBTN_launch_|")
            time.sleep(0.5)
        no_row(app, 5)
        check(app.close() == 0, "orvanta did not end cleanly")
        favourites = app.favourites()
        check(len(favourites) == 5, "the favourites file has %d lines: %r" % (len(favourites), favourites))
        for place in (work, os.getcwd(), app.runtime):
            for name in os.listdir(place):
                check(not name.startswith("pwned"), "a hostile text ran: %s/%s" % (place, name))
    finally:
        app.kill()
        server.stop()


def thousand(orvanta, work):
    server = Server(work)
    app = Orvanta(orvanta, work, server.base)
    try:
        app.start()
        app.press("TC_artist_")
        app.type("many")
        app.key("Return")
        server.wait_request("many", lambda r: "name=many" in r["query"])
        wait_status(app, BLACK, "the loaded stations")
        select_row(app, 1)
        app.key("End")
        app.wait_output("LB_streams_:_Select:500|")
        app.press("BTN_website_")
        check(opened_after(app, 0, "the web site")[0] == "https://gen0500.example/", "the last row is not station 500")
        # A double click on a row plays that station (the list is scrolled to its end, so
        # the row clicked is found from the selection it reports).
        app.row(3)
        shown = wait_for("a selection", lambda: re.findall(r"LB_streams_:_Select:(\d+)\|", app.printed_since()))
        n = int(shown[-1])
        time.sleep(0.6)
        app.row(3, double=True)
        app.wait_output("LB_streams_:_Invoke:%d|" % n)
        server.wait_request("registering the play", lambda r: r["path"] == "/json/url/50000000-0000-4000-8000-%012d" % n)
        played = opened_after(app, 1, "the played station")[0]
        check(played.endswith(".m3u"), "the double-clicked station opened %r" % played)
        app.close()
    finally:
        app.kill()
        server.stop()


SCENARIOS = {"session": session, "server_down": server_down, "slow_server": slow_server,
             "empty_result": empty_result, "classic_retry": classic_retry, "hostile": hostile,
             "thousand": thousand}


def main():
    orvanta, work = sys.argv[1], sys.argv[2]
    names = sys.argv[3:] or list(SCENARIOS)
    failed = []
    for name in names:
        place = fresh(os.path.join(work, name))
        began = time.time()
        try:
            SCENARIOS[name](orvanta, place)
            print("ok   %s (%.1f s)" % (name, time.time() - began))
        except Exception as failure:
            failed.append(name)
            print("FAIL %s: %s" % (name, failure))
            print("     the program printed:\n" + open(os.path.join(place, "orvanta.out")).read()
                  if os.path.exists(os.path.join(place, "orvanta.out")) else "")
            err = os.path.join(place, "orvanta.err")
            if os.path.exists(err) and os.path.getsize(err):
                print("     and on stderr:\n" + open(err).read())
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
