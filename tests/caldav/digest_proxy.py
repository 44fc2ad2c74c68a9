#!/usr/bin/env python3
"""A calendar server that speaks Digest authentication only, for the tests.

It listens on 127.0.0.1 on a port of its own choosing (printed as
"ready <port>" on stdout once it listens), asks every request for Digest
credentials (RFC 7616, MD5, qop=auth), and passes the requests it has
authenticated on to a Radicale server over https, with Basic credentials of
the same user. Anything else (no credentials, Basic, a wrong response, a
nonce it never gave) is answered 401 with a new challenge. A nonce serves
NONCE_USES requests; after that the right response is answered 401 with a
new nonce and stale=true, as servers that let nonces expire do.

Each request is logged on stderr as one line:
    <scheme> <user or -> <method> <host> <path> <status>
where scheme is "digest", "basic" or "none" as the client sent it.

A request for a path under /elsewhere/ that passes is answered with a
redirect to the same path on http://localhost:<port>: the same server by
another name, which a careful client must not follow with the password.

Usage: digest_proxy.py USERS_JSON UPSTREAM_PORT CA_FILE
USERS_JSON maps user names to passwords.
"""

import base64
import hashlib
import http.client
import http.server
import json
import re
import secrets
import ssl
import sys
import threading

REALM = "Servidor de teste"
NONCE_USES = 3
METHODS = ("GET", "HEAD", "PUT", "DELETE", "POST", "OPTIONS", "PROPFIND",
           "PROPPATCH", "REPORT", "MKCOL", "MKCALENDAR", "MOVE", "COPY")
# Hop-by-hop headers, and those the proxy sets itself.
NOT_PASSED = {"authorization", "host", "connection", "keep-alive",
              "transfer-encoding", "content-length", "proxy-connection",
              "te", "upgrade"}

users = {}
upstream_port = 0
ca_file = ""
nonces = {}  # nonce: requests it has served
nonces_lock = threading.Lock()


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def parse_digest(value):
    fields = {}
    for match in re.finditer(r'([A-Za-z0-9_-]+)\s*=\s*("((?:[^"\\]|\\.)*)"|[^,\s]*)',
                             value):
        quoted = match.group(3)
        fields[match.group(1).lower()] = (
            re.sub(r"\\(.)", r"\1", quoted) if quoted is not None else match.group(2))
    return fields


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def log_line(self, scheme, user, status):
        sys.stderr.write("%s %s %s %s %s %d\n" % (
            scheme, user or "-", self.command, self.headers.get("Host", "-"),
            self.path, status))
        sys.stderr.flush()

    def answer(self, status, headers, body):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def challenge(self, scheme, user, stale=False):
        nonce = secrets.token_hex(16)
        with nonces_lock:
            nonces[nonce] = 0
        self.answer(401, [("WWW-Authenticate",
                           'Digest realm="%s", qop="auth", algorithm=MD5, '
                           'nonce="%s", opaque="%s"%s' % (REALM, nonce, secrets.token_hex(8),
                                                         ", stale=true" if stale else "")),
                          ("Content-Type", "text/plain; charset=utf-8")],
                    b"Unauthorized\n")
        self.log_line(scheme + ("-stale" if stale else ""), user, 401)

    # The user whose Digest response is right, or None; and whether its
    # nonce has expired.
    def digest_user(self, fields):
        user = fields.get("username")
        if user not in users or fields.get("realm") != REALM:
            return None, False
        if fields.get("uri") != self.path:
            return None, False
        if fields.get("algorithm", "MD5").upper() != "MD5" or fields.get("qop") != "auth":
            return None, False
        ha1 = md5("%s:%s:%s" % (user, REALM, users[user]))
        ha2 = md5("%s:%s" % (self.command, fields["uri"]))
        expected = md5("%s:%s:%s:%s:auth:%s" % (
            ha1, fields.get("nonce", ""), fields.get("nc", ""), fields.get("cnonce", ""), ha2))
        if not secrets.compare_digest(expected, fields.get("response", "")):
            return None, False
        with nonces_lock:
            uses = nonces.get(fields.get("nonce"))
            if uses is None:
                return None, False
            if uses >= NONCE_USES:
                return None, True
            nonces[fields["nonce"]] = uses + 1
        return user, False

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        authorization = self.headers.get("Authorization", "")
        scheme = authorization.split(" ", 1)[0].lower() or "none"
        fields = parse_digest(authorization[len("Digest"):]) if scheme == "digest" else {}
        user, stale = self.digest_user(fields) if scheme == "digest" else (None, False)
        if user is None:
            self.challenge(scheme, fields.get("username"), stale)
            return
        if self.path.startswith("/elsewhere/"):
            port = self.server.server_address[1]
            self.answer(301, [("Location", "http://localhost:%d%s" % (
                port, self.path[len("/elsewhere"):]))], b"")
            self.log_line(scheme, user, 301)
            return
        headers = {name: value for name, value in self.headers.items()
                   if name.lower() not in NOT_PASSED}
        basic = base64.b64encode(("%s:%s" % (user, users[user])).encode("utf-8"))
        headers["Authorization"] = "Basic " + basic.decode("ascii")
        headers["Content-Length"] = str(len(body))
        context = ssl.create_default_context(cafile=ca_file)
        connection = http.client.HTTPSConnection("127.0.0.1", upstream_port, context=context,
                                                 timeout=60)
        try:
            connection.request(self.command, self.path, body=body, headers=headers)
            response = connection.getresponse()
            data = response.read()
            passed = [(name, value) for name, value in response.getheaders()
                      if name.lower() not in NOT_PASSED]
        finally:
            connection.close()
        self.answer(response.status, passed, data)
        self.log_line(scheme, user, response.status)


for method in METHODS:
    setattr(Handler, "do_" + method, Handler.handle_any)


def main():
    global users, upstream_port, ca_file
    with open(sys.argv[1], encoding="utf-8") as file:
        users = json.load(file)
    upstream_port = int(sys.argv[2])
    ca_file = sys.argv[3]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("ready %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
