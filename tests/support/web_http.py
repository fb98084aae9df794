"""The remote control and the listener page over plain HTTP, against a station on air.

Usage: web_http.py PORT PASSWORD. Prints what it saw; exits 1 at the first check that fails. Every loop is bounded
in count and time; every address is 127.0.0.1. The login flood comes last: it locks this address out for a minute.
"""
import http.client
import json
import re
import socket
import sys
import threading
import time
import urllib.parse

port, password = int(sys.argv[1]), sys.argv[2]


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what, flush=True)
    if not condition:
        sys.exit(1)


def ask(method, path, form=None, cookie=None, headers=None, body_too=True):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    sent = dict(headers or {})
    body = None
    if form is not None:
        body = urllib.parse.urlencode(form)
        sent["Content-Type"] = "application/x-www-form-urlencoded"
    if cookie:
        sent["Cookie"] = cookie
    connection.request(method, path, body=body, headers=sent)
    response = connection.getresponse()
    text = response.read().decode("utf-8", "replace") if body_too else ""  # a stream never ends
    connection.close()
    return response.status, response.headers, text


def login():
    status, headers, _ = ask("POST", "/control/login", {"password": password})
    check(status == 303, "the right password logs in")
    cookie = headers["Set-Cookie"]
    for part in ("HttpOnly", "SameSite=Strict", "Max-Age="):
        check(part in cookie, "the session cookie is " + part)
    cookie = cookie.split(";")[0]
    status, headers, page = ask("GET", "/control", cookie=cookie)
    token = re.search(r'name="token" value="([0-9a-f]+)"', page).group(1)
    return cookie, token, page, headers


# Wrong passwords: refused, no cookie.
for guess in ("", "секрет ", "' OR 1=1 --"):
    status, headers, _ = ask("POST", "/control/login", {"password": guess})
    check(status == 403 and "Set-Cookie" not in headers, f"a wrong password is refused ({guess!r})")

cookie, token, page, headers = login()
check("frame-ancestors 'none'" in headers["Content-Security-Policy"] and headers["X-Frame-Options"] == "DENY",
      "the control forbids framing")
check("<script>" not in page and "&lt;script&gt;" in page, "titles are escaped in the control page")
check(ask("POST", "/control/command", {"action": "stopafter"}, cookie)[0] == 403, "a POST without the token is refused")
check(ask("POST", "/control/command", {"action": "stopafter", "token": token})[0] == 403,
      "a POST without the session is refused")
check(ask("POST", "/control/logout", {"token": token}, cookie)[0] == 303, "logout")
cookie2, token2, _, _ = login()
check(ask("POST", "/control/command", {"action": "stopafter", "token": token}, cookie2)[0] == 403,
      "a stale token is refused")
check(ask("POST", "/control/command", {"action": "stopafter", "token": token}, cookie)[0] == 403,
      "a stale session is refused")
check(ask("GET", "/control", cookie=cookie)[2].find('id="password"') >= 0, "the stale session sees the login form")
for _ in range(2):  # on and off again: the air goes on
    check(ask("POST", "/control/command", {"action": "stopafter", "token": token2}, cookie2)[0] == 303,
          "a POST with the session's token is done")

# The page and the status tell titles safely.
status, headers, text = ask("GET", "/status.json")
state = json.loads(text)
check(state["onAir"] and "<script>" in state["track"]["title"] + state["next"]["title"] +
      "".join(p["title"] for p in state["recent"]), "the JSON carries the titles as they are")
check(isinstance(state["recent"], list) and all(re.match(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", p["start"])
                                                 for p in state["recent"]), "recent tracks carry ISO 8601 times")
status, headers, text = ask("GET", "/player")
check(status == 200 and "script-src 'sha256-" in headers["Content-Security-Policy"], "the page runs its own script only")
status, headers, text = ask("GET", "/", headers={"Accept": "*/*"}, body_too=False)
check(headers["Content-Type"] == "audio/mpeg", "a player at / still gets the stream")

# A flood of pages and logins while a listener streams: the listener keeps its rate.
received = []


def listen(seconds):
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    s.sendall(b"GET /stream HTTP/1.0\r\n\r\n")
    start = time.monotonic()
    marks = []
    total = 0
    while time.monotonic() - start < seconds:
        data = s.recv(65536)
        if not data:
            break
        total += len(data)
        marks.append((time.monotonic() - start, total))
    s.close()
    received.extend(marks)


def flood(until, counts, index):
    paths = [("GET", "/player", None), ("GET", "/status.json", None), ("GET", "/", None),
             ("POST", "/control/login", {"password": "guess"})]
    n = 0
    while time.monotonic() < until and n < 5000:
        method, path, form = paths[n % len(paths)]
        try:
            ask(method, path, form, headers={"Accept": "text/html"})
        except OSError:
            pass
        n += 1
    counts[index] = n


listener = threading.Thread(target=listen, args=(10,))
listener.start()
time.sleep(2)
counts = [0] * 6
flooders = [threading.Thread(target=flood, args=(time.monotonic() + 7, counts, i)) for i in range(len(counts))]
for t in flooders:
    t.start()
for t in flooders:
    t.join(30)
listener.join(30)
within = [total for at, total in received if 2.5 <= at <= 9.5]
rate = (within[-1] - within[0]) / 7 if len(within) > 1 else 0
print(f"flood: {sum(counts)} requests; the listener got {rate:.0f} bytes/s", flush=True)
check(rate >= 0.85 * 16000, "the listener keeps its rate during the flood")

# The flood's wrong passwords have slowed this address: even the right one waits now, quickly answered.
started = time.monotonic()
status, headers, _ = ask("POST", "/control/login", {"password": password})
check(status == 429 and int(headers["Retry-After"]) > 0, "after five failures a login waits")
check(time.monotonic() - started < 2, "and is answered at once")
