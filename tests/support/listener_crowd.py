#!/usr/bin/env python3
"""Listeners that come and go on 127.0.0.1: `slots` listeners at a time, each asks for the stream, listens for a
moment and leaves, and another takes its place, for `seconds`; they first arrive spread over a few seconds. Every
wait is bounded. Prints "arrivals N served N refused N dropped N failed N" when done: refused are answered with an
error status, dropped closed before any answer, failed could not connect.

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
        return False
    stats["arrivals"] += 1
    try:
        writer.write(b"GET / HTTP/1.0\r\n\r\n")
        await writer.drain()
        status = await asyncio.wait_for(reader.readline(), 10)
        if not status:
            stats["dropped"] += 1
            return False
        served = b" 200 " in status
        stats["served" if served else "refused"] += 1
        if not served:
            return False
        until = time.monotonic() + hold
        while (left := until - time.monotonic()) > 0:
            try:
                if not await asyncio.wait_for(reader.read(65536), left):
                    break
            except asyncio.TimeoutError:
                break
    except (OSError, asyncio.TimeoutError):
        stats["failed"] += 1
        return False
    finally:
        writer.close()
    return True


async def slot(port, until, ramp, stats):
    await asyncio.sleep(random.uniform(0, ramp))
    while time.monotonic() < until:
        if not await listen_once(port, random.uniform(0.5, 3.0), stats):
            await asyncio.sleep(random.uniform(0.2, 1.0))


async def main(port, slots, seconds):
    stats = {"arrivals": 0, "served": 0, "refused": 0, "dropped": 0, "failed": 0}
    until = time.monotonic() + seconds
    ramp = min(seconds / 2, max(1.0, slots / 1000))
    await asyncio.gather(*(slot(port, until, ramp, stats) for _ in range(slots)))
    print(" ".join(f"{key} {value}" for key, value in stats.items()), flush=True)


if __name__ == "__main__":
    port, slots, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, slots + 256)), hard))
    asyncio.run(main(port, slots, seconds))
