#!/usr/bin/env python3
"""Listeners that come and go on 127.0.0.1: `slots` listeners at a time, each asks for the stream, listens for a
moment and leaves, and another takes its place, for `seconds`. Every wait is bounded. Prints "arrivals N served N
refused N failed N" when done.

    listener_crowd.py PORT SLOTS SECONDS
"""
import asyncio
import random
import resource
import sys
import time


async def listen_once(port, hold, stats):
    try:
        reader, writer = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), 10)
    except (OSError, asyncio.TimeoutError):
        stats["failed"] += 1
        return
    stats["arrivals"] += 1
    try:
        writer.write(b"GET / HTTP/1.0\r\n\r\n")
        await writer.drain()
        status = await asyncio.wait_for(reader.readline(), 10)
        stats["served" if b" 200 " in status else "refused"] += 1
        until = time.monotonic() + hold
        while (left := until - time.monotonic()) > 0:
            try:
                if not await asyncio.wait_for(reader.read(65536), left):
                    break
            except asyncio.TimeoutError:
                break
    except (OSError, asyncio.TimeoutError):
        stats["failed"] += 1
    finally:
        writer.close()


async def slot(port, until, stats):
    # Arrivals spread over the first second rather than all in one instant.
    await asyncio.sleep(random.uniform(0, 1))
    while time.monotonic() < until:
        await listen_once(port, random.uniform(0.5, 3.0), stats)


async def main(port, slots, seconds):
    stats = {"arrivals": 0, "served": 0, "refused": 0, "failed": 0}
    until = time.monotonic() + seconds
    await asyncio.gather(*(slot(port, until, stats) for _ in range(slots)))
    print(" ".join(f"{key} {value}" for key, value in stats.items()), flush=True)


if __name__ == "__main__":
    port, slots, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, slots + 256)), hard))
    asyncio.run(main(port, slots, seconds))
