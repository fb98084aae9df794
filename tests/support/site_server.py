#!/usr/bin/env python3
"""A stand-in for the station's web site on 127.0.0.1: answers every GET with 200 and appends its path and
query, one per line, to a file. Paths under "/endless/" get a body that never ends, under "/trickle/" one that
comes a byte at a time, under "/loop/" a redirect to themselves; the bytes of body each such answer got out go
to the file's ".sent" companion. With a folder as second argument, "/files/<name>" answers with that file of the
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
        sent = 0
        piece = b"." if trickle else b"x" * 65536
        until = time.monotonic() + 50
        try:
            while time.monotonic() < until:
                self.wfile.write(piece)
                self.wfile.flush()
                sent += len(piece)
                if trickle:
                    time.sleep(0.05)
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
