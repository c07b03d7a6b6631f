"""Phones behind one router polling the portal's status feed, each every five seconds without
waiting for its last poll (as the portal page once did, and as two tabs of one phone still do);
some of them post a write once.

Usage: polling_phones.py PORT TOKEN PHONES WRITERS SECONDS. Prints "started" once the phones are
set going, and they poll for SECONDS; when every request made has ended, prints one line per
request that got no status ("lost <what> <phone> <seconds in> <how>"), then
"done <requests> <answered> <refused> <lost> <writes> <writes answered>".
"""
import asyncio
import random
import sys
import time

POLL_SECONDS = 5
ANSWER_SECONDS = 30


async def exchange(port, request):
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
        writer.write(request)
        await writer.drain()
        reply = await asyncio.wait_for(reader.read(-1), timeout=ANSWER_SECONDS)
        writer.close()
        line = reply.split(b"\r\n", 1)[0].decode("latin-1")
        return line if line else "closed unanswered"
    except ConnectionResetError:
        return "reset"
    except asyncio.TimeoutError:
        return "no answer"
    except OSError as error:
        return "failed: %s" % error.strerror


async def main():
    port, token, phones, writers, seconds = (int(sys.argv[1]), sys.argv[2], int(sys.argv[3]),
                                             int(sys.argv[4]), float(sys.argv[5]))
    head = "Host: 127.0.0.1\r\nAuthorization: Bearer %s\r\n" % token
    poll = ("GET /api/status HTTP/1.1\r\n" + head + "\r\n").encode()
    write = ("POST /api/record-assessment HTTP/1.1\r\n" + head +
             "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}").encode()
    chance = random.Random(123)
    start = time.monotonic()
    results = []

    async def record(what, phone, request, delay=0):
        await asyncio.sleep(delay)
        at = time.monotonic() - start
        results.append((what, phone, at, await exchange(port, request)))

    async def run_phone(phone, offset, write_at):
        requests = []
        if write_at is not None:
            requests.append(asyncio.create_task(record("write", phone, write, write_at)))
        # Phones are not in step: each polls at its own moment.
        await asyncio.sleep(offset)
        while time.monotonic() - start < seconds:
            requests.append(asyncio.create_task(record("poll", phone, poll)))
            await asyncio.sleep(POLL_SECONDS)
        await asyncio.gather(*requests)

    tasks = [asyncio.create_task(run_phone(phone, chance.uniform(0, POLL_SECONDS),
                                           chance.uniform(1, seconds - 1) if phone < writers else None))
             for phone in range(phones)]
    print("started", flush=True)
    await asyncio.gather(*tasks)
    lost = [r for r in results if not r[3].startswith("HTTP/1.1 ")]
    for what, phone, at, how in lost:
        print("lost %s %d %.1f %s" % (what, phone, at, how))
    answered = sum(1 for r in results if r[3] == "HTTP/1.1 200 OK")
    refused = sum(1 for r in results if r[3] == "HTTP/1.1 503 Service Unavailable")
    writes = [r for r in results if r[0] == "write"]
    print("done %d %d %d %d %d %d" % (len(results), answered, refused, len(lost), len(writes),
                                      sum(1 for r in writes if r[3] == "HTTP/1.1 200 OK")), flush=True)


if __name__ == "__main__":
    asyncio.run(main())
