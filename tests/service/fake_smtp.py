#!/usr/bin/python3
"""A mail submission server on loopback for the mail sender's tests, built on
aiosmtpd (an SMTP implementation of its own, so the sender is checked against
a peer it shares no code with).

Modes: "starttls" offers and requires STARTTLS, AUTH only inside TLS;
"tls" speaks TLS from the first byte; "plain" offers no TLS at all.
It prints "READY <port>" and then one JSON line per event on standard
output: every command with whether the channel was encrypted at that point,
each login attempt, and each message as a mail reader (Python's email
package) decodes it."""

import argparse
import asyncio
import email
import email.policy
import functools
import json
import logging
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult

USER = "mailer"
PASSWORD = "s3cret-pass"


def emit(event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


class RecordingSMTP(SMTP):
    implicit_tls = False

    def encrypted(self):
        return self.implicit_tls or self._tls_protocol is not None


def recorded(name):
    original = getattr(SMTP, "smtp_" + name)

    @functools.wraps(original)
    async def command(self, arg):
        emit({"event": "command", "name": name, "tls": self.encrypted()})
        return await original(self, arg)

    return command


for _name in ("EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA"):
    setattr(RecordingSMTP, "smtp_" + _name, recorded(_name))


def authenticate(server, session, envelope, mechanism, data):
    login = data.login.decode() if data.login else ""
    good = login == USER and data.password == PASSWORD.encode()
    emit({"event": "auth", "mechanism": mechanism, "login": login, "ok": good, "tls": server.encrypted()})
    # handled=False: the server itself answers 535 to a refused login.
    return AuthResult(success=good, handled=False)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        emit(
            {
                "event": "message",
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "authenticated": bool(session.authenticated),
                "tls": server.encrypted(),
                "headers": {k: str(v) for k, v in msg.items()},
                "content_type": msg.get_content_type(),
                "charset": msg.get_content_charset(),
                "body": msg.get_content(),
            }
        )
        return "250 OK"


async def main():
    # Refused handshakes are part of the tests; keep their tracebacks quiet.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["starttls", "tls", "plain"], required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    context = None
    if args.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def factory():
        kwargs = {"hostname": "fake-smtp.test", "authenticator": authenticate}
        if args.mode == "starttls":
            kwargs.update(tls_context=context, require_starttls=True, auth_require_tls=True)
        elif args.mode == "tls":
            kwargs.update(auth_require_tls=False)
        else:
            kwargs.update(auth_require_tls=True)
        server = RecordingSMTP(Handler(), **kwargs)
        server.implicit_tls = args.mode == "tls"
        return server

    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=context if args.mode == "tls" else None
    )
    emit_ready = server.sockets[0].getsockname()[1]
    sys.stdout.write(f"READY {emit_ready}\n")
    sys.stdout.flush()
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
