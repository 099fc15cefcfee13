#!/usr/bin/env python3
"""Tallowmere's trace lines go to the system log and nowhere else: the terminal stays quiet.

Runs itself again in a mount namespace of its own (unshare --mount) with a fresh /dev, whose
/dev/log is a datagram socket of this script: the probe's trace lines must arrive there, and its
standard output and standard error must stay empty. Exit 77 (skip) where a mount namespace cannot
be made.
Usage: trace_destination.py PROBE
"""
import socket
import subprocess
import sys


def main():
    if sys.argv[1] != "--inside":
        if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
            print("cannot make a mount namespace; skipping")
            return 77
        return subprocess.run(["unshare", "--mount", sys.executable, __file__, "--inside", sys.argv[1]]).returncode
    probe = sys.argv[2]
    if subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/dev"], capture_output=True).returncode != 0:
        print("cannot mount a private /dev; skipping")
        return 77
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind("/dev/log")
    log.settimeout(20)
    run = subprocess.run([probe], capture_output=True, timeout=60)
    failures = []
    if run.returncode != 0:
        failures.append("the probe ended with %d" % run.returncode)
    if run.stdout or run.stderr:
        failures.append("trace lines reached the terminal: %r %r" % (run.stdout, run.stderr))
    lines = []
    try:
        for _ in range(2):
            lines.append(log.recv(4096).decode("utf-8", "replace"))
    except socket.timeout:
        pass
    expected = ["Tallowmere[%s]: Timer Event: 1003, 1000", "Tallowmere[%s]: Exe status: -1"]
    if len(lines) != 2:
        failures.append("the system log got %d lines, not 2: %r" % (len(lines), lines))
    for line, text in zip(lines, expected):
        # "<14>" is facility user, level info; the time stamp and the process id come between.
        if not line.startswith("<14>") or text.split("%s")[1] not in line or "Tallowmere[" not in line:
            failures.append("unexpected system log line %r" % line)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("trace lines went to the system log only:", lines)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
