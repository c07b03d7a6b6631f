"""Holds many idle connections to a port on 127.0.0.1, as a crowd of silent phones would.

Usage: idle_clients.py PORT COUNT. Prints "ready <connected>" once every connection was tried,
then holds them until its standard input closes.
"""
import resource
import socket
import sys


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    held = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.settimeout(5)
        try:
            s.connect(("127.0.0.1", port))
            held.append(s)
        except OSError:
            s.close()
    print("ready %d" % len(held), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
