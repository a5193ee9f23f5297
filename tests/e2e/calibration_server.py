#!/usr/bin/env python3
"""A calibration program of our own for the end-to-end test: it listens on the loopback interface,
accepts the program and sends it messages from the table below, one command from stdin at a time.
Each command answers one line on stdout ("ok" or "fail ..."), so a script can wait for it.

    calibration_server.py PORTFILE     picks a free port and writes it to PORTFILE

Commands: listen, accept, send NAME, half NAME (half of its frame, then hang up), length N (a
frame header of N and a little after it), closed (wait until the program hangs up), drop, stop,
expect NAME W H FILE (the picture NAME must give, as a PPM), quit.
"""
import select
import socket
import struct
import sys

X = "x='{}' y='{}' cx='{}' cy='{}'"
DECL = '<?xml version="1.0" encoding="utf-8"?>'


def single(color, geometry, background=None):
    bg = "<background {}/>".format(background) if background else ""
    return "{}<calibration><color {}/>{}<geometry {}/></calibration>".format(
        DECL, color, bg, geometry)


def shapes(*rects):
    body = "".join("<rectangle><color {}/><geometry {}/></rectangle>".format(c, g)
                   for c, g in rects)
    return "<calibration><shapes>{}</shapes></calibration>".format(body)


def rgb(r, g, b, bits=None):
    s = "red='{}' green='{}' blue='{}'".format(r, g, b)
    return s + (" bits='{}'".format(bits) if bits else "")


# name: (message, {size: (background, [(left, top, right, bottom, colour)])}), the rectangles
# worked out by hand from floor(x W + 1/2) and floor(v (2^d - 1) / (2^b - 1) + 1/2).
def whole(colour):
    return lambda w, h: ((0, 0, 0), [(0, 0, w, h, colour)])


MESSAGES = {
    # Full fields, at any size.
    "full": (single(rgb(255, 255, 255), X.format(0, 0, 1, 1)), whole((255, 255, 255))),
    "grey": (single(rgb(512, 512, 512, 10), X.format("0.0000", "0.0000", "1.0000", "1.0000")),
             whole((128, 128, 128))),
    # 288 .. 352 across, 216 .. 264 down; 864 .. 1056 by 486 .. 594.
    "window10": (single(rgb(128, 128, 128), X.format("0.4500", "0.4500", "0.1000", "0.1000")),
                 {(640, 480): ((0, 0, 0), [(288, 216, 352, 264, (128, 128, 128))]),
                  (1920, 1080): ((0, 0, 0), [(864, 486, 1056, 594, (128, 128, 128))])}),
    "corners": (shapes((rgb(8, 8, 8), X.format(0, 0, 1, 1)),
                       (rgb(255, 0, 0), X.format(0, 0, "0.1", "0.1")),
                       (rgb(0, 255, 0), X.format("0.9", 0, "0.1", "0.1")),
                       (rgb(0, 0, 255), X.format(0, "0.9", "0.1", "0.1")),
                       (rgb(255, 255, 0), X.format("0.9", "0.9", "0.1", "0.1"))),
                {(640, 480): ((0, 0, 0), [(0, 0, 640, 480, (8, 8, 8)),
                                          (0, 0, 64, 48, (255, 0, 0)),
                                          (576, 0, 640, 48, (0, 255, 0)),
                                          (0, 432, 64, 480, (0, 0, 255)),
                                          (576, 432, 640, 480, (255, 255, 0))]),
                 (1920, 1080): ((0, 0, 0), [(0, 0, 1920, 1080, (8, 8, 8)),
                                            (0, 0, 192, 108, (255, 0, 0)),
                                            (1728, 0, 1920, 108, (0, 255, 0)),
                                            (0, 972, 192, 1080, (0, 0, 255)),
                                            (1728, 972, 1920, 1080, (255, 255, 0))])}),
    # 10 bits 1023, 512, 0 are 255, 128, 0; decimal commas; 160 .. 480 by 120 .. 360; 480 ..
    # 1440 by 270 .. 810.
    "tenbit": (single(rgb(1023, 512, 0, 10), X.format("0,2500", "0,2500", "0,5000", "0,5000"),
                      rgb(0, 0, 64)),
               {(640, 480): ((0, 0, 64), [(160, 120, 480, 360, (255, 128, 0))]),
                (1920, 1080): ((0, 0, 64), [(480, 270, 1440, 810, (255, 128, 0))])}),
    # Ties: 0.5 + 1/2 and 1.5 + 1/2 round up; 16 bits 32767 is 127.498, shown 127. At 1920 x
    # 1080 the ties are across (1.5 and 961.5), 3.375 and 543.375 down.
    "ties": (single(rgb(65535, 32767, 0, 16), X.format("0.00078125", "0.003125", "0.5", "0.5")),
             {(640, 480): ((0, 0, 0), [(1, 2, 321, 242, (255, 127, 0))]),
              (1920, 1080): ((0, 0, 0), [(2, 3, 962, 543, (255, 127, 0))])}),
    # Refused, each with one line, the last good picture staying.
    "bad-value": (single(rgb(256, 0, 0), X.format(0, 0, 1, 1)), None),
    "bad-bits": (single(rgb(0, 0, 0, 17), X.format(0, 0, 1, 1)), None),
    "bad-negative": (single(rgb(0, 0, 0), X.format(0, "-0.1", 1, 1)), None),
    "bad-nan": (single(rgb(0, 0, 0), X.format("nan", 0, 1, 1)), None),
    "bad-element": ("<calibration><circle/></calibration>", None),
    "bad-xml": ("<calibration><color red='1'", None),
    "bad-entity": ("<!DOCTYPE c [<!ENTITY v '255'>]><calibration><color red='&v;' green='0' "
                   "blue='0'/><geometry x='0' y='0' cx='1' cy='1'/></calibration>", None),
}


def frame(name):
    data = MESSAGES[name][0].encode()
    return struct.pack(">I", len(data)) + data


def write_expected(name, w, h, path):
    sizes = MESSAGES[name][1]
    background, rects = sizes(w, h) if callable(sizes) else sizes[(w, h)]
    pixels = bytearray(bytes(background) * (w * h))
    for left, top, right, bottom, colour in rects:
        row = bytes(colour) * (right - left)
        for y in range(top, bottom):
            at = (y * w + left) * 3
            pixels[at:at + len(row)] = row
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(pixels))


def main():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    with open(sys.argv[1], "w") as f:
        f.write("%d\n" % port)
    listener = conn = None
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd, args, answer = words[0], words[1:], "ok"
        try:
            if cmd == "listen":
                listener = socket.socket()
                listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                listener.bind(("127.0.0.1", port))
                listener.listen(1)
            elif cmd == "accept":
                if not select.select([listener], [], [], 10)[0]:
                    raise RuntimeError("nobody connected")
                if conn:
                    conn.close()
                conn = listener.accept()[0]
            elif cmd == "send":
                conn.sendall(frame(args[0]))
            elif cmd == "half":
                data = frame(args[0])
                conn.sendall(data[:len(data) // 2])
                conn.close()
                conn = None
            elif cmd == "length":
                conn.sendall(struct.pack(">I", int(args[0])) + b"x" * 16)
            elif cmd == "closed":
                if not select.select([conn], [], [], 5)[0] or conn.recv(64):
                    raise RuntimeError("still open")
                conn.close()
                conn = None
            elif cmd == "drop":
                conn.close()
                conn = None
            elif cmd == "stop":
                for s in (conn, listener):
                    if s:
                        s.close()
                conn = listener = None
            elif cmd == "expect":
                write_expected(args[0], int(args[1]), int(args[2]), args[3])
            elif cmd == "quit":
                print("ok", flush=True)
                break
            else:
                raise RuntimeError("unknown command")
        except Exception as e:  # the script reads the reason
            answer = "fail {}: {}".format(cmd, e)
        print(answer, flush=True)


if __name__ == "__main__":
    main()
