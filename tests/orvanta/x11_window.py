#!/usr/bin/python3
# Finds a top-level window by its title on the X display, saves a PNG of it, or asks it
# to close as a window manager does (WM_DELETE_WINDOW). For Orvanta's smoke test.
#   x11_window.py wait TITLE SECONDS      prints the window id once it is mapped
#   x11_window.py shot TITLE FILE.png     saves the window's pixels
#   x11_window.py close TITLE             sends WM_DELETE_WINDOW
import struct
import sys
import time
import zlib

from Xlib import X, display, protocol


def find(d, title):
    pending = [d.screen().root]
    while pending:
        window = pending.pop()
        try:
            name = window.get_wm_name()
            attributes = window.get_attributes()
        except Exception:
            continue
        if name == title and attributes.map_state == X.IsViewable:
            return window
        try:
            pending.extend(window.query_tree().children)
        except Exception:
            pass
    return None


def write_png(path, width, height, rows):
    def chunk(kind, data):
        block = kind + data
        return struct.pack(">I", len(data)) + block + struct.pack(">I", zlib.crc32(block) & 0xffffffff)
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def main():
    d = display.Display()
    command, title = sys.argv[1], sys.argv[2]
    if command == "wait":
        deadline = time.time() + float(sys.argv[3])
        while time.time() < deadline:
            window = find(d, title)
            if window:
                print(window.id)
                return 0
            time.sleep(0.01)
        return 1
    window = find(d, title)
    if window is None:
        print("no window titled %r" % title, file=sys.stderr)
        return 1
    if command == "shot":
        geometry = window.get_geometry()
        image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xffffffff)
        data = image.data
        rows = []
        for y in range(geometry.height):
            line = data[y * geometry.width * 4:(y + 1) * geometry.width * 4]
            rows.append(b"".join(bytes((line[i + 2], line[i + 1], line[i])) for i in range(0, len(line), 4)))
        write_png(sys.argv[3], geometry.width, geometry.height, rows)
        return 0
    if command == "close":
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        d.flush()
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
