#!/usr/bin/env python3
"""Phones polling the portal's status feed, for bench_portal_status.

Usage: portal_clients.py PORTAL_PORT ANCHOR_PORT SECONDS INTERVAL < tokens (one a line)
       portal_clients.py PORTAL_PORT --at-once < tokens

One thread a phone, each with its own token, starting staggered over the first interval. Every
interval a phone asks the portal and, half an interval later, the anchor (the other way round
every second round), each on a connection of its own, as the page's fetch does. Prints one JSON
object: the milliseconds of each answered request per side and the count of failures.

With --at-once, every phone asks the portal once, all released together when each has its
thread ready, each from a loopback address of its own (127.0.0.2 on), as phones on the school's
network each have theirs; the same object, with the portal's side only.
"""
import http.client
import json
import sys
import threading
import time


def ask(port, token, source=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30,
                                            source_address=(source, 0) if source else None)
    started = time.perf_counter()
    try:
        connection.request("GET", "/api/status", headers={"Authorization": "Bearer " + token})
        reply = connection.getresponse()
        body = reply.read()
        ok = reply.status == 200 and len(body) > 0
    except OSError:
        ok = False
    finally:
        connection.close()
    return ok, (time.perf_counter() - started) * 1000.0


def run_phones(phone, tokens):
    """Each token's phone on its own thread, all at once; returns when every one is done."""
    threads = [threading.Thread(target=phone, args=(i, t)) for i, t in enumerate(tokens)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def at_once(portal, tokens):
    results = {"portal": [], "failures": 0}
    lock = threading.Lock()
    ready = threading.Barrier(len(tokens))

    def phone(index, token):
        ready.wait()
        ok, ms = ask(portal, token, "127.0.0.%d" % (2 + index))
        with lock:
            if ok:
                results["portal"].append(ms)
            else:
                results["failures"] += 1

    run_phones(phone, tokens)
    json.dump(results, sys.stdout)


def main():
    if sys.argv[2] == "--at-once":
        at_once(int(sys.argv[1]), sys.stdin.read().split())
        return
    portal, anchor = int(sys.argv[1]), int(sys.argv[2])
    seconds, interval = float(sys.argv[3]), float(sys.argv[4])
    tokens = sys.stdin.read().split()
    results = {"portal": [], "anchor": [], "failures": 0}
    lock = threading.Lock()
    begin = time.monotonic() + 0.5

    def phone(index, token):
        first = begin + interval * index / len(tokens)
        round_ = 0
        while first + round_ * interval - begin < seconds:
            sides = [("portal", portal), ("anchor", anchor)]
            if round_ % 2:
                sides.reverse()
            for step, (side, port) in enumerate(sides):
                due = first + round_ * interval + step * interval / 2
                time.sleep(max(0.0, due - time.monotonic()))
                ok, ms = ask(port, token)
                with lock:
                    if ok:
                        results[side].append(ms)
                    else:
                        results["failures"] += 1
            round_ += 1

    run_phones(phone, tokens)
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
