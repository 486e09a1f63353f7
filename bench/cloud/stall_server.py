#!/usr/bin/env python3
"""A keep-alive HTTP server on 127.0.0.1 for one connection at a time that answers at once, except every
EVERY-th answer, which it holds for STALL_MS: the closed-loop client's view of a rare stall, for
wrk_stalls.sh. Usage: stall_server.py PORT SECONDS (it stops after SECONDS without a connection)."""
import os, socket, sys, time

every = int(os.environ.get("EVERY", "500"))
stall = float(os.environ.get("STALL_MS", "200")) / 1000
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(8)
s.settimeout(float(sys.argv[2]))
answered = held = 0
try:
    while True:
        c, _ = s.accept()
        c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        pending = b""
        while True:
            data = c.recv(65536)
            if not data:
                break
            pending += data
            while b"\r\n\r\n" in pending:
                _, pending = pending.split(b"\r\n\r\n", 1)
                answered += 1
                if answered % every == 0:
                    time.sleep(stall)
                    held += 1
                c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
        c.close()
except socket.timeout:
    pass
print("stall_server: %d answers, %d of them held %.0f ms (%.2f %%)" % (answered, held, stall * 1000, 100.0 * held / max(answered, 1)))
