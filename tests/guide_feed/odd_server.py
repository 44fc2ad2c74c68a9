#!/usr/bin/env python3
"""A web server that answers every request one way, on 127.0.0.1 and a free
port; each line read on its standard input is the way from then on:

    guide:FILE        200 with the file, its length, ETag "v1" and a date
    cut:FILE:N        200 announcing the file's length, but only N bytes of it
    cutbare:FILE:N    200 without a length, N bytes of the file, then closes
    error:N           500 announcing N bytes of page, then closes after a few
    badgzip:N         200, gzip-encoded, N bytes that are no gzip
    drip:N            200 announcing N bytes, sent a byte every 50 ms
    endless:CAP       200 without a length, a guide that never ends, sent as
                      fast as it goes, until the client closes (or CAP bytes)

It prints "port N" once listening, "way W" once it takes a new way, and after
each request "sent N closed" when the client closed the connection, or "sent
N finished" when all was sent. (A client may ask again on its own when a
connection breaks off: it gets the same answer.) It ends with its input.
"""

import os
import socket
import sys
import threading
import time

HEAD = b'<?xml version="1.0" encoding="UTF-8"?>\n<tv>\n'
PROGRAMME = (b'<programme start="20261213200000 +0000" channel="rtp1.pt">'
             b'<title>Sempre mais</title></programme>\n')
OK = b"HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n"

way = ""


def follow_input():
    global way
    for line in sys.stdin:
        way = line.strip()
        print("way", way, flush=True)
    os._exit(0)


def serve(connection, kind, rest, counted):
    """Answers one request; counted[0] holds the bytes of body sent so far."""

    def send(data):
        connection.sendall(data)
        counted[0] += len(data)

    if kind == "guide":
        body = open(rest, "rb").read()
        connection.sendall(OK + b'ETag: "v1"\r\nLast-Modified: Sun, 13 Dec 2026 19:00:00 GMT\r\n'
                           b"Content-Length: %d\r\n\r\n" % len(body))
        send(body)
    elif kind in ("cut", "cutbare"):
        path, _, count = rest.rpartition(":")
        body = open(path, "rb").read()
        length = b"Content-Length: %d\r\n" % len(body) if kind == "cut" else b""
        connection.sendall(OK + length + b"\r\n")
        send(body[:int(count)])
    elif kind == "error":
        connection.sendall(b"HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n"
                           b"Content-Length: %d\r\nConnection: close\r\n\r\n" % int(rest))
        send(b"<html><body>Erro")
    elif kind == "badgzip":
        connection.sendall(OK + b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" % int(rest))
        send(b"\x1f\x8b" + b"x" * (int(rest) - 2))
    elif kind == "drip":
        connection.sendall(OK + b"Content-Length: %d\r\n\r\n" % int(rest))
        body = HEAD + PROGRAMME * (int(rest) // len(PROGRAMME) + 1)
        while counted[0] < int(rest):
            send(body[counted[0]:counted[0] + 1])
            time.sleep(0.05)
    elif kind == "endless":
        connection.sendall(OK + b"\r\n")
        send(HEAD)
        block = PROGRAMME * (65536 // len(PROGRAMME))
        while counted[0] < int(rest):
            send(block)


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(5)
    print("port", listener.getsockname()[1], flush=True)
    threading.Thread(target=follow_input, daemon=True).start()
    while True:
        connection, _ = listener.accept()
        connection.settimeout(60)
        request = b""
        while b"\r\n\r\n" not in request:
            got = connection.recv(4096)
            if not got:
                break
            request += got
        kind, _, rest = way.partition(":")
        counted = [0]
        try:
            serve(connection, kind, rest, counted)
            print("sent", counted[0], "finished", flush=True)
        except (BrokenPipeError, ConnectionResetError):
            print("sent", counted[0], "closed", flush=True)
        except socket.timeout:
            print("sent", counted[0], "stalled", flush=True)
        connection.close()


if __name__ == "__main__":
    main()
