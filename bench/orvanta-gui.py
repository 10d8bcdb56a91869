#!/usr/bin/python3
# Orvanta's two speed figures with the real executable on an X display (run it under
# xvfb-run, see bench/orvanta-gui): the time from starting the process to its window being
# mapped (with no favourites file and with one of 200 entries), and the time from the end
# of a 500-station download (wget's status file is written) to the list being filled and
# the status line saying so. Prints the median and best of the runs.
#   orvanta-gui.py ORVANTA [RUNS]
import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "orvanta"))
from session import Orvanta, Server, wait_for  # noqa: E402


def start_to_window(orvanta, work, directory, favourites, runs):
    """Milliseconds from spawning orvanta to the MapNotify of its window "Orvanta"."""
    d = display.Display()
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    app = Orvanta(orvanta, work, directory)
    os.makedirs(os.path.dirname(app.favourites_file), exist_ok=True)
    if favourites:
        with open(app.favourites_file, "w") as f:
            for i in range(favourites):
                f.write("https://stream%03d.example/live.pls###https://station%03d.example/\n" % (i, i))
    elif os.path.exists(app.favourites_file):
        os.remove(app.favourites_file)
    figures = []
    for _ in range(runs):
        while d.pending_events():
            d.next_event()
        began = time.perf_counter()
        app.process = subprocess.Popen([orvanta], env=app.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        while True:
            event = d.next_event()
            if event.type == X.MapNotify:
                try:
                    if event.window.get_wm_name() == "Orvanta":
                        break
                except Exception:
                    pass
        figures.append((time.perf_counter() - began) * 1000)
        app.close()
    return figures


def search(app, text):
    app.press("TC_artist_")
    app.key("ctrl+a")
    app.type(text)
    app.key("Return")


def status_red(d, window):
    geometry = window.get_geometry()
    image = window.get_image(0, geometry.height - 9, 500, 1, X.ZPixmap, 0xffffffff).data
    return any(image[4 * x + 2] > 200 and image[4 * x + 1] < 60 for x in range(500))


def status_loaded(d, window):
    """Whether the status line shows the long "Streams loaded ..." text: its dark pixels
    begin far to the left of where the short "Loading ..." text starts."""
    geometry = window.get_geometry()
    y = geometry.height - 9
    image = window.get_image(0, y, 200, 1, X.ZPixmap, 0xffffffff).data
    for x in range(0, 140):
        b, g, r = image[4 * x], image[4 * x + 1], image[4 * x + 2]
        if r < 60 and g < 60 and b < 60:
            return not status_red(d, window)
    return False


def newer_status(runtime, last):
    """The time the search job's status file was written, when that is later than last."""
    for name in os.listdir(runtime):
        try:
            written = os.stat(os.path.join(runtime, name, "search.status")).st_mtime
        except OSError:
            continue
        if written > last:
            return written
    return None


def parse_and_list(orvanta, work, runs):
    """Milliseconds from the end of the download of 500 stations to the filled list."""
    server = Server(work)
    app = Orvanta(orvanta, work, server.base)
    figures = []
    try:
        app.start()
        d = display.Display()
        window = d.create_resource_object("window", int(app.window))
        last = 0
        for _ in range(runs):
            # An empty search between two runs turns the status line red, so the next
            # "Streams loaded" is this run's.
            search(app, "none")
            wait_for("the empty result", lambda: status_red(d, window), 10)
            search(app, "bench500")
            ended = wait_for("the download", lambda: newer_status(app.runtime, last), 20)
            last = ended
            while not status_loaded(d, window):
                time.sleep(0.001)
            figures.append((time.time() - ended) * 1000)
        app.close()
    finally:
        app.kill()
        server.stop()
    return figures


def report(what, figures):
    print("%-52s median %6.1f ms, best %6.1f ms (%d runs)" % (what, statistics.median(figures), min(figures), len(figures)))


def main():
    orvanta = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with tempfile.TemporaryDirectory() as work:
        report("start to window shown, no favourites file", start_to_window(orvanta, work, "http://127.0.0.1:9", 0, runs))
        report("start to window shown, 200 favourites", start_to_window(orvanta, work, "http://127.0.0.1:9", 200, runs))
        report("500 results parsed and listed after the download", parse_and_list(orvanta, work, runs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
