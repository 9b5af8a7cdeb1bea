#!/usr/bin/python3
"""Kills `telvane record` again and again and reopens every take it leaves.

Usage: crash_loop.py TELVANE SECONDS

For about SECONDS, records at rates from 1 to 1000 Hz and kills each
recording with SIGKILL: at a random moment, while the log is copied into the
file at the end of a `--seconds` take, or (one recording at 1000 Hz at a
time, beside the others) while the log is copied into the file during the
recording. Each take is then read with `telvane info`: none may be refused,
and none may lose more than half a second before the kill (a take killed
before its first save holds nothing, and counts as losing what it had not
saved). Prints the figures and fails when a take was refused or lost more.
"""
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

MAX_LOST_SECONDS = 0.5
RATES = [1, 10, 90, 250, 500, 1000]
lock = threading.Lock()
figures = {"kills": 0, "periodic": 0, "final": 0, "cut": 0, "refused": [], "lost": 0.0,
           "worst": ""}


def size(path):
    try:
        return os.stat(path).st_size
    except OSError:
        return -1


def start(telvane, take, rate, seconds=None):
    args = [telvane, "record", "--rate", str(rate), "--out", take]
    if seconds is not None:
        args += ["--seconds", str(seconds)]
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return process


def wait_for_start(process, take, rate, seconds):
    """The moment grid point 0 is due: the take is created, then point 0
    comes 20 ms after the writer started (for an open-ended take the line
    saying how to stop comes first)."""
    deadline = time.monotonic() + 10
    if seconds is None:
        line = process.stderr.readline()
        if not line.startswith(b"Recording to "):
            raise RuntimeError("record said %r" % line)
        return time.monotonic() + 0.02
    while size(take) < 0:
        if time.monotonic() > deadline or process.poll() is not None:
            raise RuntimeError("record never created %s" % take)
        time.sleep(0.0005)
    return time.monotonic() + 0.02


def cut_short(take):
    """Whether the file is shorter than its header says: killed as SQLite
    copied its log into it."""
    try:
        with open(take, "rb") as file:
            header = file.read(100)
            length = os.fstat(file.fileno()).st_size
    except OSError:
        return False
    if len(header) < 100 or header[24:28] != header[92:96]:
        return False
    page = int.from_bytes(header[16:18], "big")
    page = 65536 if page == 1 else page
    return int.from_bytes(header[28:32], "big") * page > length


def judge(telvane, take, rate, started, killed, kind):
    """Reads the killed take and adds it to the figures."""
    if cut_short(take):
        with lock:
            figures["cut"] += 1
    due = max(0.0, killed - started)  # recording time when it was killed
    info = subprocess.run([telvane, "info", take], capture_output=True, timeout=60)
    text = info.stdout.decode(errors="replace")
    errors = info.stderr.decode(errors="replace")
    kept = 0  # samples
    if info.returncode != 0:
        # Killed before SQLite wrote anything: a take being created.
        if "a take being created holds nothing yet" not in errors:
            with lock:
                figures["refused"].append("%s (%s, %g Hz): %s" % (take, kind, rate, errors.strip()))
            return
    else:
        samples = re.search(r"^Samples: ([0-9]+)$", text, re.M)
        if not samples:
            with lock:
                figures["refused"].append("%s: no sample count in %r" % (take, text))
            return
        kept = int(samples.group(1))
    # Lost: the recording time from the first grid point missing (point
    # kept, at kept / rate) to the kill.
    lost = max(0.0, due - kept / rate)
    with lock:
        figures["kills"] += 1
        if kind in ("periodic", "final"):
            figures[kind] += 1
        if lost > figures["lost"]:
            figures["lost"] = lost
            figures["worst"] = "%s at %g Hz after %.2f s: %d samples kept" % (kind, rate, due, kept)


def kill(process):
    process.send_signal(signal.SIGKILL)
    killed = time.monotonic()
    process.wait()
    process.stderr.close()
    return killed


def random_kill(telvane, folder, n):
    rate = random.choice(RATES)
    take = os.path.join(folder, "random-%d.telvane" % n)
    process = start(telvane, take, rate)
    started = wait_for_start(process, take, rate, None)
    time.sleep(random.uniform(0.0, 2.5))
    judge(telvane, take, rate, started, kill(process), "random")


def final_copy_kill(telvane, folder, n):
    """A --seconds take killed as its file grows: the log being copied in."""
    rate = random.choice([250, 500, 1000])
    seconds = random.uniform(0.5, 2.0)
    take = os.path.join(folder, "final-%d.telvane" % n)
    process = start(telvane, take, rate, seconds)
    started = wait_for_start(process, take, rate, seconds)
    first = -1
    while process.poll() is None:
        now = size(take)
        if first < 0 and time.monotonic() > started + 0.2:
            first = now  # the empty take, its samples in the log
        elif first > 0 and now != first:
            time.sleep(random.uniform(0.0, 0.002))
            break
        time.sleep(0.0002)
    if process.poll() is not None:
        process.stderr.close()
        judge(telvane, take, rate, started, started, "finished")  # ended before the kill
        return
    # The take is complete up to --seconds whatever the kill left.
    killed = kill(process)
    judge(telvane, take, rate, started, min(killed, started + seconds), "final")


def periodic_copy_kills(telvane, folder, until):
    """1000 Hz takes killed as SQLite copies the log into the file (every
    1000 pages of log, about every 25 s), one after another."""
    n = 0
    while time.monotonic() + 30 < until:
        n += 1
        take = os.path.join(folder, "periodic-%d.telvane" % n)
        process = start(telvane, take, 1000)
        started = wait_for_start(process, take, 1000, None)
        first = -1
        while time.monotonic() < until and process.poll() is None:
            now = size(take)
            if first < 0 and time.monotonic() > started + 0.5:
                first = now  # the empty take, its samples in the log
            elif first > 0 and now != first:
                time.sleep(random.uniform(0.0, 0.01))
                break
            time.sleep(0.0005)
        judge(telvane, take, 1000, started, kill(process), "periodic")


def main():
    telvane, budget = sys.argv[1], float(sys.argv[2])
    random.seed(os.environ.get("TELVANE_CRASH_SEED"))
    until = time.monotonic() + budget
    with tempfile.TemporaryDirectory(prefix="telvane-crash-") as folder:
        periodic = threading.Thread(target=periodic_copy_kills, args=(telvane, folder, until))
        periodic.start()
        n = 0
        while time.monotonic() + 3 < until:
            n += 1
            if n % 3 == 0:
                final_copy_kill(telvane, folder, n)
            else:
                random_kill(telvane, folder, n)
        periodic.join()
    print("crash loop: %d kills (%d while the log was copied in during the recording, %d at "
          "its end; %d left a file shorter than its header says), %d refused, at most %.3f s "
          "lost (%s)"
          % (figures["kills"], figures["periodic"], figures["final"], figures["cut"],
             len(figures["refused"]), figures["lost"], figures["worst"] or "none"))
    for line in figures["refused"]:
        print("refused: " + line)
    ok = not figures["refused"] and figures["lost"] <= MAX_LOST_SECONDS and figures["kills"] > 0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
