#!/usr/bin/env python3
"""A stand-in for the station's web site on 127.0.0.1: answers every GET with 200 and appends its path and
query, one per line, to a file. Paths under "/endless/" get a body that never ends, under "/trickle/" one that
comes a byte at a time, under "/loop/" a redirect to themselves; under "/endless-line/" a header line that never
ends, under "/endless-headers/" header lines that never end, under "/trickle-header/" a header that comes a byte
at a time, and under "/silent/" no answer at all. The bytes each endless answer got out go to the file's ".sent"
companion. With a folder as second argument, "/files/<name>" answers with that file of the
folder (404 when it is missing). Prints its port, then serves for at most 60 s."""
import http.server
import os
import sys
import threading
import time

log = sys.argv[1]
files = sys.argv[2] if len(sys.argv) > 2 else None


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a") as f:
            f.write(self.path + "\n")
        if files and self.path.startswith("/files/"):
            self.send_file(os.path.join(files, os.path.basename(self.path)))
        elif self.path.startswith("/loop/"):
            self.send_response(302)
            self.send_header("Location", self.path)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path.startswith("/silent/"):
            time.sleep(50)
        elif self.path.startswith(("/endless-line/", "/endless-headers/", "/trickle-header/")):
            self.endless_header(self.path.split("/")[1])
        elif self.path.startswith(("/endless/", "/trickle/")):
            self.send_response(200)
            self.end_headers()
            self.endless_body(self.path.startswith("/trickle/"))
        else:
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")

    def send_file(self, name):
        if not os.path.isfile(name):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(name, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def endless_body(self, trickle):
        self.send_endlessly(b"." if trickle else b"x" * 65536, 0.05 if trickle else 0)

    def endless_header(self, kind):
        self.wfile.write(b"HTTP/1.1 200 OK\r\n")
        if kind == "endless-line":
            self.wfile.write(b"X-Endless: ")
            self.send_endlessly(b"a" * 65536, 0)
        elif kind == "endless-headers":
            self.send_endlessly(b"X-Again: " + b"a" * 90 + b"\r\n", 0)
        else:
            self.wfile.write(b"X-Slow: ")
            self.send_endlessly(b"a", 0.05)

    def send_endlessly(self, piece, pause):
        sent = 0
        until = time.monotonic() + 50
        try:
            while time.monotonic() < until:
                self.wfile.write(piece)
                self.wfile.flush()
                sent += len(piece)
                if pause:
                    time.sleep(pause)
        except OSError:
            pass
        with open(log + ".sent", "a") as f:
            f.write("%s %d\n" % (self.path, sent))

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
threading.Timer(60, server.shutdown).start()
server.serve_forever()
