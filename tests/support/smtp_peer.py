#!/usr/bin/python3
"""An SMTP server on 127.0.0.1 for the messaging tests, built on aiosmtpd.

It prints "PORT <n>" once it listens and appends every line of every session to the
transcript file: "C: " for what the client sent, "S: " for what the server answered.
"""
import argparse
import asyncio
import logging
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult


class Transcript:
    def __init__(self, path):
        self.file = open(path, "ab", buffering=0)

    def write(self, prefix, data):
        if isinstance(data, str):
            data = data.encode()
        self.file.write(prefix + data.rstrip(b"\r\n") + b"\n")


class RecordingReader:
    """The session's reader, recording each line the client sends."""

    def __init__(self, inner, transcript):
        object.__setattr__(self, "_inner", inner)
        object.__setattr__(self, "_transcript", transcript)

    def __getattr__(self, name):
        return getattr(self._inner, name)

    def __setattr__(self, name, value):
        setattr(self._inner, name, value)

    async def readuntil(self, separator=b"\n"):
        line = await self._inner.readuntil(separator)
        self._transcript.write(b"C: ", line)
        return line

    async def readline(self):
        line = await self._inner.readline()
        self._transcript.write(b"C: ", line)
        return line


class Handler:
    def __init__(self, rejected):
        self.rejected = rejected

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.rejected:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        return "250 2.0.0 Message accepted for delivery"


class RecordingSMTP(SMTP):
    def __init__(self, handler, transcript, close_in_data, **kwargs):
        super().__init__(handler, **kwargs)
        self._transcript = transcript
        self._close_in_data = close_in_data

    def _client_connected_cb(self, reader, writer):
        super()._client_connected_cb(RecordingReader(reader, self._transcript), writer)

    async def push(self, status):
        self._transcript.write(b"S: ", status)
        await super().push(status)

    async def smtp_DATA(self, arg):
        if self._close_in_data and self.envelope.rcpt_tos:
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            await self._reader.readuntil(b"\r\n")
            self._transcript.write(b"X: ", "closed in DATA")
            self.transport.close()
            return
        await super().smtp_DATA(arg)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["plain", "tls", "starttls"], default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--transcript", required=True)
    parser.add_argument("--user", default="bursar@school.example.com")
    parser.add_argument("--password", default="")
    parser.add_argument("--reject-rcpt", action="append", default=[])
    parser.add_argument("--close-in-data", action="store_true")
    args = parser.parse_args()
    # The server's own chatter (deprecations, odd lines from a client cut off mid-message)
    # is not the test's output: the transcript is.
    warnings.filterwarnings("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    transcript = Transcript(args.transcript)
    handler = Handler(set(args.reject_rcpt))

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
        return AuthResult(success=ok, handled=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def protocol():
        return RecordingSMTP(
            handler, transcript, args.close_in_data, hostname="mail.test", ident="TestSMTP",
            tls_context=context if args.mode == "starttls" else None,
            authenticator=authenticate, auth_require_tls=False, loop=loop)

    server = loop.run_until_complete(loop.create_server(
        protocol, "127.0.0.1", 0, ssl=context if args.mode == "tls" else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
