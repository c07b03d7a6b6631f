#!/usr/bin/env python3
"""Starts a browser with its DevTools protocol on a pipe and relays the protocol over
standard input and output, one JSON message per line, so that a test program can drive the
browser without a debugging port another process could reach.

    cdp_pipe.py BROWSER [ARGUMENTS...]

The browser reads its commands on file descriptor 3 and writes its messages on 4, each
ended by a NUL byte. Closing standard input ends the browser; a browser that has not ended
five seconds later is killed, so no test leaves one behind.
"""

import fcntl
import os
import subprocess
import sys
import threading


def relay_from_browser(source, sink):
    pending = b""
    while True:
        chunk = os.read(source, 1 << 16)
        if not chunk:
            break
        pending += chunk
        *messages, pending = pending.split(b"\0")
        for message in messages:
            # The protocol's JSON escapes line breaks inside strings: one message, one line.
            sink.write(message + b"\n")
        sink.flush()


def main():
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    commands_read, commands_write = os.pipe()
    messages_read, messages_write = os.pipe()

    def place_pipes():
        # Moved out of the way first, so that one end sitting on 3 or 4 is not overwritten.
        high_read = fcntl.fcntl(commands_read, fcntl.F_DUPFD, 10)
        high_write = fcntl.fcntl(messages_write, fcntl.F_DUPFD, 10)
        os.dup2(high_read, 3)
        os.dup2(high_write, 4)

    browser = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, preexec_fn=place_pipes, pass_fds=(3, 4))
    os.close(commands_read)
    os.close(messages_write)
    reader = threading.Thread(target=relay_from_browser, args=(messages_read, sys.stdout.buffer),
                              daemon=True)
    reader.start()
    try:
        for line in sys.stdin.buffer:
            line = line.strip()
            if line:
                os.write(commands_write, line + b"\0")
    except BrokenPipeError:
        pass
    finally:
        try:
            os.close(commands_write)
        except OSError:
            pass
        try:
            browser.wait(timeout=5)
        except subprocess.TimeoutExpired:
            browser.kill()
            browser.wait()
    reader.join(timeout=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
