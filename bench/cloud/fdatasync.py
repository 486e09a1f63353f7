#!/usr/bin/env python3
"""The disk's own flush latency, without the server: appends commit-sized frames to a file the size of the
server's log and fdatasyncs after each, as the server's flushers do, and prints the distribution.

Usage: bench/cloud/fdatasync.py [DIR]   (DIR: the file system the server's data folder is on; default /tmp)
Settings: DURATION (s, default 10), COUNT (at most this many flushes, default 100000), FRAMES (4 KiB pages
per commit, default 2), LOG_MB (the file's size, written in turns like the log after a checkpoint, default 4),
THREADS (flushes in flight at once, each on its own descriptor of the same file, default 1).
The file is removed at the end.
"""
import os, sys, tempfile, threading, time

folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp"
duration = float(os.environ.get("DURATION", "10"))
count = int(os.environ.get("COUNT", "100000"))
frames = int(os.environ.get("FRAMES", "2"))
log_bytes = int(float(os.environ.get("LOG_MB", "4")) * 1024 * 1024)
threads = int(os.environ.get("THREADS", "1"))
frame = b"\x5a" * (4096 + 24)  # a page and its frame header, as SQLite's log holds them
commit = frame * frames

fd, path = tempfile.mkstemp(prefix="velquor-fdatasync-", dir=folder)
try:
    os.write(fd, b"\0" * log_bytes)  # the file exists at its size, as the log does once it has grown
    os.fsync(fd)
    lock = threading.Lock()
    offset = [0]
    samples = []  # (start since the beginning, seconds taken)
    begin = time.monotonic()

    def flusher():
        own = os.open(path, os.O_WRONLY)
        try:
            while True:
                with lock:
                    if len(samples) >= count or time.monotonic() - begin >= duration:
                        return
                    at = offset[0]
                    offset[0] = (at + len(commit)) % (log_bytes - len(commit))
                os.pwrite(own, commit, at)
                t0 = time.monotonic()
                os.fdatasync(own)
                took = time.monotonic() - t0
                with lock:
                    samples.append((t0 - begin, took))
        finally:
            os.close(own)

    workers = [threading.Thread(target=flusher) for _ in range(threads)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
finally:
    os.close(fd)
    os.unlink(path)

if not samples:
    sys.exit("no flush finished")
took = sorted(t for _, t in samples)
at = lambda q: took[min(len(took) - 1, int(q * len(took)))] * 1000
elapsed = max(s + t for s, t in samples)
print("fdatasync of %d × 4 KiB frames in a %.0f MiB file on %s, %d in flight: %d flushes in %.1f s (%.0f/s)" %
      (frames, log_bytes / 1048576, folder, threads, len(took), elapsed, len(took) / elapsed))
print("  p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  p99.9 %.2f ms  max %.2f ms" % (at(0.5), at(0.9), at(0.99), at(0.999), took[-1] * 1000))
over = [sum(1 for _, t in samples if t > limit / 1000) for limit in (5, 10, 50)]
print("  over 5 ms: %d  over 10 ms: %d  over 50 ms: %d" % tuple(over))
# Second by second: a slow flush now and then, or slow seconds (others' builds writing)?
seconds = {}
for s, t in samples:
    seconds.setdefault(int(s), []).append(t)
worst = ["%.1f" % (max(v) * 1000) for _, v in sorted(seconds.items())]
print("  slowest flush of each second (ms): " + " ".join(worst))
