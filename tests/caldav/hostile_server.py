#!/usr/bin/env python3
"""Calendar servers that misbehave, for the tests.

Listens on 127.0.0.1 on a port of its own choosing (printed as "ready <port>"
on stdout once it listens) and answers every request the way MODE says:

  forgetful  a calendar that takes every event and keeps none: PROPFIND
             lists the collection alone (404 for anything inside it), PUT
             answers 201 Created without an ETag, DELETE 404
  drip       a multi-status that comes one byte every 50 ms
  endless    a multi-status that never ends (stopped at 200 MB)
  huge       a well-formed multi-status of 50 MB, without Content-Length
  header     a header block that never ends (stopped at 50 MB)

Each request is logged on stderr, once answered or given up on, as one line:
    <method> <path> <status> <bytes of the answer sent>
Every loop is bounded in bytes and in time; the server is stopped by its
process id.

Usage: hostile_server.py MODE
"""

import http.server
import sys
import time

MODE = sys.argv[1] if len(sys.argv) > 1 else "forgetful"
METHODS = ("GET", "HEAD", "PUT", "DELETE", "OPTIONS", "PROPFIND", "PROPPATCH",
           "REPORT", "MKCOL", "MKCALENDAR")
BLOCK = 64 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def log_line(self, status, sent):
        sys.stderr.write("%s %s %d %d\n" % (self.command, self.path, status, sent))
        sys.stderr.flush()

    def send_all(self, chunks, status):
        """Writes each chunk until the client goes; logs what was sent."""
        sent = 0
        try:
            for chunk in chunks:
                self.wfile.write(chunk)
                sent += len(chunk)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True
        self.log_line(status, sent)

    def answer(self, status, reason, headers, body):
        head = "HTTP/1.1 %d %s\r\n" % (status, reason)
        for name, value in headers:
            head += "%s: %s\r\n" % (name, value)
        head += "Content-Length: %d\r\n\r\n" % len(body)
        self.send_all([head.encode("ascii") + body], status)
        self.close_connection = False

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length > 0:
            self.rfile.read(length)
        getattr(self, "mode_" + MODE)()

    def mode_forgetful(self):
        if self.command == "PROPFIND":
            if self.path.endswith("/"):
                body = ('<?xml version="1.0"?><multistatus xmlns="DAV:"><response>'
                        "<href>%s</href><propstat><prop><resourcetype><collection/>"
                        "</resourcetype></prop><status>HTTP/1.1 200 OK</status></propstat>"
                        "</response></multistatus>" % self.path).encode("utf-8")
                self.answer(207, "Multi-Status", [("Content-Type", "application/xml")], body)
            else:
                self.answer(404, "Not Found", [], b"")
        elif self.command == "PUT":
            self.answer(201, "Created", [], b"")
        elif self.command == "DELETE":
            self.answer(404, "Not Found", [], b"")
        else:
            self.answer(405, "Method Not Allowed", [], b"")

    def mode_drip(self):
        head = (b"HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                b"Content-Length: 100000\r\n\r\n")
        body = b'<?xml version="1.0"?><multistatus xmlns="DAV:">' + b" " * 100000

        def drip():
            yield head
            deadline = time.monotonic() + 60
            for byte in body[:100000]:
                if time.monotonic() > deadline:
                    return
                time.sleep(0.05)
                yield bytes([byte])
        self.send_all(drip(), 207)

    def mode_endless(self):
        def endless():
            yield (b"HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                   b"Connection: close\r\n\r\n"
                   b'<?xml version="1.0"?><multistatus xmlns="DAV:">')
            response = b"<response><href>/x.ics</href></response>"
            block = response * (BLOCK // len(response))
            for _ in range(200 * 1024 * 1024 // len(block)):
                yield block
        self.send_all(endless(), 207)

    def mode_huge(self):
        def huge():
            yield (b"HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                   b"Connection: close\r\n\r\n"
                   b'<?xml version="1.0"?><multistatus xmlns="DAV:">')
            sent = 0
            number = 0
            while sent < 50 * 1024 * 1024:
                block = b"".join(
                    b"<response><href>/ana/cal/%d.ics</href><propstat><prop>"
                    b"<getetag>\"%d\"</getetag></prop><status>HTTP/1.1 200 OK</status>"
                    b"</propstat></response>" % (number + i, number + i) for i in range(200))
                number += 200
                sent += len(block)
                yield block
            yield b"</multistatus>"
        self.send_all(huge(), 207)

    def mode_header(self):
        def header():
            yield b"HTTP/1.1 207 Multi-Status\r\n"
            line = b"X-Filler: " + b"a" * 1000 + b"\r\n"
            block = line * (BLOCK // len(line))
            for _ in range(50 * 1024 * 1024 // len(block)):
                yield block
        self.send_all(header(), 207)


for method in METHODS:
    setattr(Handler, "do_" + method, Handler.handle_any)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("ready %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
