#!/usr/bin/env python3
"""A one-listener ICY server on 127.0.0.1 for tests: streams an MP3 file once, with a StreamTitle block every
metaint bytes when the client asks for metadata, then closes. Prints its port, then serves; gives up after 30 s."""
import socket
import sys

path, title = sys.argv[1], sys.argv[2]
metaint = 8000
data = open(path, "rb").read()

server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(30)
print(server.getsockname()[1], flush=True)
client, _ = server.accept()
client.settimeout(30)
request = b""
while b"\r\n\r\n" not in request and len(request) < 8192:
    chunk = client.recv(1024)
    if not chunk:
        break
    request += chunk
wants_meta = b"icy-metadata: 1" in request.lower()
headers = "ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Test\r\n"
if wants_meta:
    headers += "icy-metaint: %d\r\n" % metaint
client.sendall((headers + "\r\n").encode())
block = ("StreamTitle='%s';" % title).encode("utf-8")
block += b"\0" * (-len(block) % 16)
meta = bytes([len(block) // 16]) + block
try:
    for at in range(0, len(data), metaint):
        client.sendall(data[at:at + metaint])
        if wants_meta and at + metaint <= len(data):
            client.sendall(meta)
finally:
    client.close()
