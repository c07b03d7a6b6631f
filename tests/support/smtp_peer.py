#!/usr/bin/python3
"""An SMTP server on 127.0.0.1 for the messaging tests, built on aiosmtpd.

It prints "PORT <n>" once it listens and appends every line of every session to the
transcript file: "C: " for what the client sent, "S: " for what the server answered.

In "scripted" mode it is no mail server but a stand-in that answers each step as told
("--say KEY=REPLY", lines of a reply separated by line feeds, "CLOSE" to hang up), so a
test can make any step fail, or misbehave with the greeting: send continuation lines first
(a pause between them, or without end) or pad it to any length.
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


DEFAULT_REPLIES = {
    "greeting": "220 mail.test ESMTP",
    "EHLO": "250-mail.test\n250 AUTH LOGIN",
    "EHLO-TLS": "250-mail.test\n250 AUTH LOGIN",
    "STARTTLS": "220 2.0.0 Ready to start TLS",
    "AUTH": "334 VXNlcm5hbWU6",
    "USER": "334 UGFzc3dvcmQ6",
    "PASS": "235 2.7.0 Authentication successful",
    "MAIL": "250 OK",
    "RCPT": "250 OK",
    "DATA": "354 End data with <CR><LF>.<CR><LF>",
    "MESSAGE": "250 2.0.0 Message accepted for delivery",
    "RSET": "250 OK",
    "QUIT": "221 Bye",
}


async def scripted_session(reader, writer, args, replies, transcript, context):
    async def say(reply):
        if reply == "CLOSE":
            transcript.write(b"X: ", "closed")
            writer.close()
            return False
        lines = reply.split("\n")
        for line in lines:
            transcript.write(b"S: ", line)
        writer.write("".join(line + "\r\n" for line in lines).encode())
        await writer.drain()
        return True

    try:
        sent = 0
        while args.greeting_lines < 0 or sent < args.greeting_lines:
            writer.write(b"220-" + b"x" * 72 + b"\r\n")
            await writer.drain()
            if args.greeting_pause:
                await asyncio.sleep(args.greeting_pause / 1000)
            sent += 1
        greeting = replies["greeting"]
        if args.greeting_line_bytes:
            greeting += " " + "x" * args.greeting_line_bytes
            writer.write(greeting.encode() + b"\r\n")
            await writer.drain()
        elif not await say(greeting):
            return
        encrypted = False
        in_data = False
        login = None
        while True:
            line = await reader.readline()
            if not line:
                break
            transcript.write(b"C: ", line)
            if in_data:
                if line.rstrip(b"\r\n") == b".":
                    in_data = False
                    if not await say(replies["MESSAGE"]):
                        return
                continue
            if login:
                key = login
            else:
                key = line.split(b" ", 1)[0].strip().upper().decode(errors="replace")
                if key == "EHLO" and encrypted:
                    key = "EHLO-TLS"
            reply = replies.get(key, "500 5.5.1 Command unrecognized")
            if not await say(reply):
                return
            accepted = reply[:1] in ("2", "3")
            login = {"AUTH": "USER", "USER": "PASS"}.get(key) if accepted and reply[:1] == "3" else None
            in_data = key == "DATA" and accepted
            if key == "STARTTLS" and accepted:
                await writer.start_tls(context)
                encrypted = True
            if key == "QUIT":
                break
    except (ConnectionError, ssl.SSLError):
        pass
    writer.close()


def serve_scripted(args, transcript, context, loop):
    replies = dict(DEFAULT_REPLIES)
    for entry in args.say:
        key, _, reply = entry.partition("=")
        replies[key] = reply

    async def session(reader, writer):
        await scripted_session(reader, writer, args, replies, transcript, context)

    return loop.run_until_complete(asyncio.start_server(session, "127.0.0.1", 0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["plain", "tls", "starttls", "scripted"], default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--transcript", required=True)
    parser.add_argument("--user", default="bursar@school.example.com")
    parser.add_argument("--password", default="")
    parser.add_argument("--reject-rcpt", action="append", default=[])
    parser.add_argument("--close-in-data", action="store_true")
    parser.add_argument("--say", action="append", default=[])
    parser.add_argument("--greeting-lines", type=int, default=0)
    parser.add_argument("--greeting-pause", type=int, default=0)
    parser.add_argument("--greeting-line-bytes", type=int, default=0)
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

    if args.mode == "scripted":
        server = serve_scripted(args, transcript, context, loop)
    else:
        server = loop.run_until_complete(loop.create_server(
            protocol, "127.0.0.1", 0, ssl=context if args.mode == "tls" else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
