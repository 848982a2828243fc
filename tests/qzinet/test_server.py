#!/usr/bin/env python3
"""Loopback HTTP and HTTPS servers for the client's tests.

Usage: test_server.py <dir> <openssl>

Makes a test CA, a server certificate for 127.0.0.1 and a client certificate
in <dir>, starts four servers on free ports of 127.0.0.1 (plain, another plain
one as a second origin, TLS, TLS that requires a client certificate), prints
"PORTS <plain> <other> <tls> <mtls>" and serves until its standard input
closes.

Paths (any verb):
  /echo...              the request line, the headers in the order received,
                        "port=<client port>",
                        "server=<server port>" and "body=<body>"
  /status?code=N&body=T a response with that status and body
  /bytes?ct=T           the bytes "caf\\xc3\\xa9" with Content-Type T (none
                        when ct is absent)
  /big?n=N[&chunked=1]  N bytes "x", with Content-Length or chunked
  /redirect?to=URL      302 to URL
  /slow?s=S             answers after S seconds
"""

import http.server
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

CONFIG = """
[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
[server]
basicConstraints = CA:FALSE
subjectAltName = IP:127.0.0.1
extendedKeyUsage = serverAuth
[client]
basicConstraints = CA:FALSE
extendedKeyUsage = clientAuth
"""


def make_certificates(folder, openssl):
    def run(*args):
        subprocess.run([openssl, *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    with open(os.path.join(folder, "openssl.cnf"), "w") as f:
        f.write(CONFIG)
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-config", "openssl.cnf", "-x509", *key, "-keyout", "ca.key",
        "-out", "ca.pem", "-days", "2", "-subj", "/CN=Loopback Test CA",
        "-extensions", "ca")
    for name in ("server", "client"):
        run("req", "-config", "openssl.cnf", *key, "-keyout", name + ".key",
            "-out", name + ".csr", "-subj", "/CN=" + name)
        run("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey",
            "ca.key", "-set_serial", "2" if name == "server" else "3",
            "-days", "2", "-out", name + ".pem", "-extfile", "openssl.cnf",
            "-extensions", name)
    run("pkey", "-in", "client.key", "-aes256", "-passout", "pass:secret",
        "-out", "client-encrypted.key")
    with open(os.path.join(folder, "client-with-key.pem"), "w") as out:
        for part in ("client.pem", "client.key"):
            with open(os.path.join(folder, part)) as f:
                out.write(f.read())


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        if self.server.tls is not None:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, *args):
        pass

    def reply(self, code, body, content_type="text/plain; charset=utf-8", headers=()):
        self.send_response(code)
        if content_type is not None:
            self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        path = url.path
        if path.startswith("/echo"):
            text = self.requestline + "\n"
            text += "".join("%s: %s\n" % kv for kv in self.headers.items())
            text += "port=%d\n" % self.client_address[1]
            text += "server=%d\n" % self.server.server_address[1]
            self.reply(200, text.encode() + b"body=" + body)
        elif path == "/status":
            self.reply(int(query["code"]), query.get("body", "").encode(), "text/plain")
        elif path == "/bytes":
            self.reply(200, b"caf\xc3\xa9", query.get("ct"))
        elif path == "/big":
            n = int(query["n"])
            if query.get("chunked"):
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for start in range(0, n, 4096):
                    size = min(4096, n - start)
                    self.wfile.write(b"%x\r\n%s\r\n" % (size, b"x" * size))
                self.wfile.write(b"0\r\n\r\n")
            else:
                self.reply(200, b"x" * n)
        elif path == "/redirect":
            self.reply(302, b"moved", headers=[("Location", query["to"])])
        elif path == "/slow":
            time.sleep(float(query["s"]))
            self.reply(200, b"late")
        else:
            self.reply(404, b"unknown path")

    do_GET = do_POST = do_DELETE = do_PUT = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, tls):
        super().__init__(("127.0.0.1", 0), Handler)
        self.tls = tls

    def handle_error(self, request, client_address):
        pass  # failed handshakes are what some tests are after


def main():
    folder, openssl = sys.argv[1], sys.argv[2]
    make_certificates(folder, openssl)

    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    mtls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    mtls.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    mtls.verify_mode = ssl.CERT_REQUIRED
    mtls.load_verify_locations(os.path.join(folder, "ca.pem"))

    servers = [Server(None), Server(None), Server(tls), Server(mtls)]
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("PORTS " + " ".join(str(s.server_address[1]) for s in servers), flush=True)
    sys.stdin.buffer.read()  # until the test closes the pipe
    os._exit(0)


if __name__ == "__main__":
    main()
