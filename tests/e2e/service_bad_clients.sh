#!/usr/bin/env bash
# The demo catalogue service under bad clients, all on 127.0.0.1 in a network namespace of its own:
# a request announcing a 1 GB body is refused with 413 before the body is read; a 64 MiB header
# line is refused with 431 after a few KiB; with 500 idle connections and 300 sending a byte a
# second held open, normal requests are answered within 1 s; the idle ones are closed after their
# time-out and the slow ones told 408; the service's resident memory stays bounded throughout.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e.sh" bad-clients none "$@"

start_service
timeout -s KILL 90 python3 - "${pids[0]}" <<'PY' || fail "the service fell to a bad client (see above)"
import resource, socket, sys, threading, time

pid = int(sys.argv[1])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
ADDRESS = ("127.0.0.1", 8470)
failures = []

def rss_mib():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024

def status_of(sock, seconds):
    """The status code of the answer on sock, read within the given seconds; None if none came."""
    sock.settimeout(seconds)
    data = b""
    try:
        while b"\r\n" not in data:
            chunk = sock.recv(4096)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, ConnectionError):
        pass
    parts = data.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and parts[0].startswith(b"HTTP/") else None

def normal_request():
    """Seconds a list page took to arrive whole, or None."""
    start = time.monotonic()
    with socket.create_connection(ADDRESS, timeout=5) as s:
        s.sendall(b"GET /dianying/list?pageno=3 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        data = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        except socket.timeout:
            return None
    return time.monotonic() - start if data.startswith(b"HTTP/1.1 200") and b"b-listtab-main" in data else None

def check(ok, message):
    print(("ok - " if ok else "FAIL: ") + message, flush=True)
    if not ok:
        failures.append(message)

baseline = normal_request()
check(baseline is not None, f"a normal request is answered ({baseline and round(baseline, 3)} s)")
rss_start = rss_mib()
peak = [rss_start]
def watch_memory(stop):
    while not stop.is_set():
        peak[0] = max(peak[0], rss_mib())
        time.sleep(0.1)
stop_watch = threading.Event()
threading.Thread(target=watch_memory, args=(stop_watch,), daemon=True).start()

# A 1 GB body announced: refused before it is read.
with socket.create_connection(ADDRESS) as s:
    start = time.monotonic()
    s.sendall(b"POST /index.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1073741824\r\n\r\n")
    try:
        s.sendall(b"x" * (1 << 20))
    except ConnectionError:
        pass
    status = status_of(s, 5)
    took = time.monotonic() - start
check(status == 413 and took < 1, f"a 1 GB request body is refused with 413 in {took:.3f} s (status {status})")

# A 64 MiB header line: refused after a few KiB.
with socket.create_connection(ADDRESS) as s:
    start = time.monotonic()
    s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ")
    sent = 0
    try:
        s.settimeout(2)
        while sent < 64 << 20:
            s.sendall(b"a" * 65536)
            sent += 65536
    except (ConnectionError, socket.timeout):
        pass
    status = status_of(s, 5)
    took = time.monotonic() - start
check(status == 431 and sent < 64 << 20 and took < 3,
      f"a 64 MiB header line is refused with 431 after {sent >> 10} KiB sent, in {took:.3f} s (status {status})")

# 500 idle connections and 300 that send a request one byte a second.
opened = time.monotonic()
idle = [socket.create_connection(ADDRESS) for _ in range(500)]
slow = [socket.create_connection(ADDRESS) for _ in range(300)]
request = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
def trickle(stop):
    for i in range(len(request)):
        for s in slow:
            try:
                s.send(request[i:i + 1])
            except OSError:
                pass
        if stop.wait(1):
            return
stop_trickle = threading.Event()
threading.Thread(target=trickle, args=(stop_trickle,), daemon=True).start()
time.sleep(0.5)
times = []
for _ in range(8):
    times.append(normal_request())
    time.sleep(0.5)
answered = [t for t in times if t is not None]
check(len(answered) == len(times) and max(answered) < 1,
      f"with 500 idle and 300 slow connections open, {len(answered)} of {len(times)} normal requests are "
      f"answered, the slowest in {max(answered, default=float('nan')):.3f} s")

# The idle ones are closed after 5 s without a request; the slow ones are told 408 by 10 s.
def closed(s):
    s.settimeout(0.01)
    try:
        return s.recv(1) == b""
    except socket.timeout:
        return False
    except ConnectionError:
        return True
time.sleep(max(0, opened + 6.5 - time.monotonic()))
idle_closed = sum(closed(s) for s in idle)
check(idle_closed == 500, f"{idle_closed} of 500 idle connections are closed after their 5 s time-out")
time.sleep(max(0, opened + 11.5 - time.monotonic()))
stop_trickle.set()
told = sum(status_of(s, 0.05) == 408 for s in slow)
check(told == 300, f"{told} of 300 slow requests are answered 408 when their 10 s are up")
for s in idle + slow:
    s.close()
after = normal_request()
check(after is not None and after < 1, f"a normal request afterwards is answered ({after and round(after, 3)} s)")
stop_watch.set()
check(peak[0] - rss_start < 64, f"resident memory {rss_start:.0f} MiB at the start, {peak[0]:.0f} MiB at most")
sys.exit(1 if failures else 0)
PY
kill -0 "${pids[0]}" || fail "the service is gone"
echo "ok - the service is still running"
