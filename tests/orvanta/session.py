#!/usr/bin/python3
# Drives the real orvanta executable on an X display (Xvfb) for its end-to-end tests and
# benchmarks: starts the fixture directory server and the program, clicks and types with
# xdotool at the places the main window's layout fixes, and waits on what can be seen from
# outside: the texts the program prints (it prints every queued event), the server's
# request log, the stub opener's log, the favourites file and the X windows.
import json
import os
import shutil
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Window-relative centres of the main window's widgets (500 x 330, as the program lays
# them out at its initial size).
MAIN = {
    "TC_artist_": (150, 42), "BTN_searchartist_": (263, 42), "DB_genre_": (150, 72),
    "BTN_search_": (263, 72), "DB_favourites_": (200, 102), "IBTN_fav_": (358, 106),
    "IBTN_manage_": (434, 106), "IBTN_logo_": (400, 62), "BTN_addtofavourite_": (60, 280),
    "BTN_website_": (170, 280), "BTN_about_": (265, 280), "IBTN_launch_": (452, 281),
}
FAV_WINDOW = {"BTN_del_fav_": (60, 210), "BTN_accept_fav_": (210, 210)}
LIST_TOP = 140  # the top of the first row of a list box in the main window


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=15.0):
    """Polls condition() until it gives a true value, which is returned; fails after timeout."""
    deadline = time.time() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.time() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.02)


def xdotool(*words):
    result = subprocess.run(["xdotool"] + [str(w) for w in words], capture_output=True, text=True)
    return result.stdout.strip()


def find_window(title):
    """The id of a viewable top-level window with exactly this title, or None."""
    found = xdotool("search", "--onlyvisible", "--name", "^" + title.replace("'", ".") + "$")
    return found.split()[0] if found else None


class Server:
    """The fixture directory on 127.0.0.1, with its request log."""

    def __init__(self, work):
        self.log = os.path.join(work, "requests.log")
        port_file = os.path.join(work, "port")
        for name in (self.log, port_file):
            if os.path.exists(name):
                os.remove(name)
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "fixture_server.py"), "--fixtures",
             os.path.join(HERE, "fixtures"), "--log", self.log, "--port-file", port_file])
        wait_for("the fixture server", lambda: os.path.exists(port_file) and open(port_file).read().strip())
        self.base = "http://127.0.0.1:" + open(port_file).read().strip()

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def wait_request(self, what, predicate, timeout=15.0):
        return wait_for("a request " + what, lambda: [r for r in self.requests() if predicate(r)], timeout)

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Orvanta:
    """One run of the program with its own settings, runtime and stub directories."""

    def __init__(self, orvanta, work, directory, extra_env=None):
        self.work = work
        self.config = os.path.join(work, "config")
        self.runtime = os.path.join(work, "runtime")
        self.bin = os.path.join(work, "bin")
        self.opener_log = os.path.join(work, "xdg-open.log")
        for d in (self.config, self.runtime, self.bin):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        with open(os.path.join(self.bin, "xdg-open"), "w") as f:
            # The desktop's opener: keeps a copy of a file it is given, then records its
            # argument (in that order, so a test that sees the record finds the copy).
            f.write("#!/bin/sh\n[ -f \"$1\" ] && cp -- \"$1\" '%s/opened-'\"$(basename \"$1\")\"\n"
                    "echo \"$@\" >> '%s'\nexit 0\n" % (work, self.opener_log))
        os.chmod(os.path.join(self.bin, "xdg-open"), 0o755)
        self.env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_RUNTIME_DIR=self.runtime,
                        PATH=self.bin + ":" + os.environ["PATH"], ORVANTA_DIRECTORY=directory,
                        LC_ALL="C", LANGUAGE="", QT_QPA_PLATFORM="xcb")
        self.env.update(extra_env or {})
        self.orvanta = orvanta
        self.out_path = os.path.join(work, "orvanta.out")
        self.err_path = os.path.join(work, "orvanta.err")
        self.process = None
        self.window = None

    @property
    def favourites_file(self):
        return os.path.join(self.config, "Vandrel", "Orvanta", "favourites")

    def start(self):
        self.started = time.time()
        self.process = subprocess.Popen([self.orvanta], env=self.env, stdout=open(self.out_path, "w"),
                                        stderr=open(self.err_path, "w"))
        self.window = wait_for("the window Orvanta", lambda: find_window("Orvanta"), 10)
        self.shown = time.time()
        self.offset = 0
        # The program draws its first status text just before its loop begins; clicks that
        # come earlier may reach a window that is mapped but not yet painted.
        wait_for("the first status text", self.status_drawn, 10)
        return self

    def status_drawn(self):
        from Xlib import X, display
        d = display.Display()
        try:
            window = d.create_resource_object("window", int(self.window))
            height = window.get_geometry().height
            line = window.get_image(0, height - 9, 500, 1, X.ZPixmap, 0xffffffff).data
            return any(line[i] < 60 and line[i + 1] < 60 and line[i + 2] < 60 for i in range(0, len(line), 4))
        finally:
            d.close()

    def windows(self):
        """How many viewable windows the program has (a drop box's open pop-up is one)."""
        return len(xdotool("search", "--onlyvisible", "--pid", self.process.pid).split())

    def output(self):
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_output(self, text, timeout=15.0):
        """Waits until the program has printed text after what earlier waits consumed."""
        def seen():
            at = self.output().find(text, self.offset)
            return at + 1 if at >= 0 else 0
        at = wait_for("the program to print %r" % text, seen, timeout)
        self.offset = at - 1 + len(text)

    def printed_since(self):
        return self.output()[self.offset:]

    def click(self, x, y, window=None, double=False):
        window = window or self.window
        xdotool("mousemove", "--window", window, x, y)
        xdotool("click", "--repeat", 2 if double else 1, "--delay", 80, 1)

    def press(self, name):
        self.click(*MAIN[name])

    def key(self, *keys):
        xdotool("key", "--delay", 30, *keys)

    def type(self, text):
        xdotool("type", "--delay", 20, text)

    def row(self, n, window=None, double=False):
        """Clicks row n of the main window's station list, or of the list at the top of
        another window (the favourites window's list starts 10 pixels down)."""
        top = LIST_TOP if window is None else 10
        self.click(60, top + int((n - 0.5) * self.row_height()), window, double)

    def row_height(self):
        # The rows of the application font (DejaVu Sans on Debian) are 14 pixels high.
        return int(os.environ.get("ORVANTA_ROW_HEIGHT", "14"))

    def choose(self, box, keys, expected):
        """Opens a drop box, picks an item with keys and waits until the program reports
        expected; tried again (after Escape) when the pop-up was not open in time."""
        for attempt in range(4):
            before = self.windows()
            self.press(box)
            try:
                wait_for("the pop-up of " + box, lambda: self.windows() > before, 2 + attempt)
            except Failure:
                continue
            time.sleep(0.1)
            keys()
            try:
                return self.wait_output(expected, timeout=2 + attempt)
            except Failure:
                self.key("Escape")
        raise Failure("the program to print %r" % expected)

    def choose_genre(self, caption):
        """Picks a genre: types the start of its caption in the open pop-up, then Return."""
        self.choose("DB_genre_", lambda: (self.type(caption), self.key("Return")),
                    "DB_genre_:" + caption + "|")

    def close(self):
        """Asks the main window to close as a window manager does, and waits for the end."""
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "x11_window.py"), "close", "Orvanta"], check=True)
        return self.wait_end()

    def wait_end(self, timeout=10.0):
        deadline = time.time() + timeout
        while self.process.poll() is None:
            if time.time() > deadline:
                self.process.kill()
                raise Failure("orvanta did not end")
            time.sleep(0.02)
        return self.process.returncode

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def temporary_dirs(self):
        return os.listdir(self.runtime)

    def opened(self):
        if not os.path.exists(self.opener_log):
            return []
        with open(self.opener_log, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def favourites(self):
        with open(self.favourites_file, encoding="utf-8") as f:
            return f.read().splitlines()


def fresh(work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    return work
