#!/usr/bin/env python3
"""Runs a command (orvel-capture) and writes, as JSON to OUT, its wall time,
the peak resident size of the whole process tree as wait4 reports it (the
largest process: what /usr/bin/time -v shows) and the peaks of the command
itself and of each child (the encoder), read from /proc while it runs, and
the processor time the encoder had used when last seen (its last 50 ms and
its flush left out).

    python3 scripts/capture_peak.py OUT command [args...]
"""
import json
import os
import subprocess
import sys
import time


def high_water_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as listed:
            return [int(child) for child in listed.read().split()]
    except OSError:
        return []


def main():
    out, command = sys.argv[1], sys.argv[2:]
    started = time.monotonic()
    process = subprocess.Popen(command)
    peaks = {}  # pid -> [name, kB]
    encoder_cpu = {}  # pid -> seconds
    while True:
        finished, status, usage = os.wait4(process.pid, os.WNOHANG)
        if finished:
            break
        for pid in [process.pid] + children(process.pid):
            kb = high_water_kb(pid)
            if kb is None:
                continue
            name = "capture" if pid == process.pid else "encoder"
            peaks[pid] = [name, max(kb, peaks.get(pid, [name, 0])[1])]
            if name == "encoder":
                used = cpu_seconds(pid)
                if used is not None:
                    encoder_cpu[pid] = used
        time.sleep(0.05)
    seconds = time.monotonic() - started
    own = max((kb for name, kb in peaks.values() if name == "capture"), default=None)
    encoder = max((kb for name, kb in peaks.values() if name == "encoder"), default=None)
    with open(out, "w") as file:
        json.dump({"status": os.waitstatus_to_exitcode(status), "seconds": seconds,
                   "tree_peak_kb": usage.ru_maxrss, "capture_peak_kb": own, "encoder_peak_kb": encoder,
                   "encoder_cpu_seconds": sum(encoder_cpu.values()) if encoder_cpu else None}, file)
    sys.exit(0 if status == 0 else 1)


if __name__ == "__main__":
    main()
