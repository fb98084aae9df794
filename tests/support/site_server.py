#!/usr/bin/env python3
"""A stand-in for the station's web site on 127.0.0.1: answers every GET with 200 and appends its path and
query, one per line, to a file. Prints its port, then serves for at most 60 s."""
import http.server
import sys
import threading

log = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a") as f:
            f.write(self.path + "\n")
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Timer(60, server.shutdown).start()
server.serve_forever()
