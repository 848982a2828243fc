#!/usr/bin/env python3
"""Loopback SMTP servers (aiosmtpd) for the mail sender's tests and benchmark.

Usage: smtp_server.py <dir> <openssl>

Makes a test CA and two server certificates in <dir> ("ca.pem"; one for
localhost and 127.0.0.1, one for another name only), then starts on free
ports of 127.0.0.1:
  tls       STARTTLS with the good certificate, AUTH LOGIN after TLS only
  wrongname the same with the certificate of another name
  plain     no TLS at all, AUTH LOGIN allowed without it
  implicit  TLS from the first byte (as on port 465), the good certificate
The one account is user "mailer", password "Secr3t pass". Prints
"PORTS <tls> <wrongname> <plain> <implicit>" and serves until its standard
input closes.

Each message received is written as <dir>/mail-<n>.eml (the bytes of DATA
as the server took them, dot-stuffing undone) and <dir>/mail-<n>.json (the
envelope sender and recipients, the EHLO name, whether the session was
authenticated and under TLS).
"""

import asyncio
import json
import os
import ssl
import subprocess
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

USER, PASSWORD = b"mailer", b"Secr3t pass"

CONFIG = """
[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
[good]
basicConstraints = CA:FALSE
subjectAltName = DNS:localhost, IP:127.0.0.1
extendedKeyUsage = serverAuth
[wrong]
basicConstraints = CA:FALSE
subjectAltName = DNS:mail.wrong.test
extendedKeyUsage = serverAuth
"""


def make_certificates(folder, openssl):
    def run(*args):
        subprocess.run([openssl, *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    with open(os.path.join(folder, "openssl.cnf"), "w") as f:
        f.write(CONFIG)
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-config", "openssl.cnf", "-x509", *key, "-keyout", "ca.key",
        "-out", "ca.pem", "-days", "2", "-subj", "/CN=Mail Test CA",
        "-extensions", "ca")
    for serial, name in enumerate(("good", "wrong"), start=2):
        run("req", "-config", "openssl.cnf", *key, "-keyout", name + ".key",
            "-out", name + ".csr", "-subj", "/CN=" + name)
        run("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey",
            "ca.key", "-set_serial", str(serial), "-days", "2",
            "-out", name + ".pem", "-extfile", "openssl.cnf",
            "-extensions", name)


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            n = self.count
        base = os.path.join(self.folder, "mail-%d" % n)
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json.part", "w") as f:
            json.dump({
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "ehlo": session.host_name,
                "authenticated": bool(session.authenticated),
                "tls": session.ssl is not None
                       or server.transport.get_extra_info("sslcontext") is not None,
            }, f)
        # Renamed whole, so a reader never sees half a message.
        os.rename(base + ".eml.part", base + ".eml")
        os.rename(base + ".json.part", base + ".json")
        return "250 OK queued as %d" % n


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword)
          and auth_data.login == USER and auth_data.password == PASSWORD)
    return AuthResult(success=ok, handled=False)


def context(folder, name):
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(os.path.join(folder, name + ".pem"),
                        os.path.join(folder, name + ".key"))
    return ctx


async def main(folder):
    loop = asyncio.get_running_loop()
    recorder = Recorder(folder)

    def factory(tls, require_tls):
        return lambda: SMTP(recorder, hostname="mail.test", tls_context=tls,
                            authenticator=authenticator,
                            auth_require_tls=require_tls,
                            data_size_limit=64 << 20, loop=loop)

    servers = [
        await loop.create_server(factory(context(folder, "good"), True), "127.0.0.1", 0),
        await loop.create_server(factory(context(folder, "wrong"), True), "127.0.0.1", 0),
        await loop.create_server(factory(None, False), "127.0.0.1", 0),
        # aiosmtpd knows no implicit TLS of its own: the listening socket
        # speaks TLS, and the session allows AUTH as it cannot see it.
        await loop.create_server(factory(None, False), "127.0.0.1", 0,
                                 ssl=context(folder, "good")),
    ]
    ports = [s.sockets[0].getsockname()[1] for s in servers]
    print("PORTS %d %d %d %d" % tuple(ports), flush=True)
    # The servers stop when whoever started them closes our input.
    await loop.run_in_executor(None, sys.stdin.buffer.read)
    for s in servers:
        s.close()


if __name__ == "__main__":
    make_certificates(sys.argv[1], sys.argv[2])
    asyncio.run(main(sys.argv[1]))
