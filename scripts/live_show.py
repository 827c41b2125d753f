#!/usr/bin/env python3
"""The live show set beside drawing alone, section by section.

Reads the frame probe's log of a live run (ORVEL_FRAME_LOG: one line a
presented frame, with the swap's wall time in seconds, then the music time,
frame delta and beat the frame was drawn for) and the JSON that
render_gl_fps --json writes for whole runs (--run FPS), which carries the
show's sections by name with their music times. Prints each section's rate
live, drawing alone and their ratio, and with --png draws the live run's
frame times over the music time with the sections marked and the rate of
drawing alone beside each.

    python3 scripts/live_show.py FRAME_LOG ALONE_JSON... [--png OUT]

Several ALONE_JSON (runs before and after the live one) are pooled: their
frames over their seconds.
"""
import argparse
import json
import sys
from pathlib import Path


class Missing(Exception):
    """A figure that cannot be had, with the reason."""


def read_frames(path):
    """(wall seconds, music seconds) of each presented frame, in order."""
    try:
        lines = Path(path).read_text().splitlines()
    except OSError as error:
        raise Missing(f"the live run's frame log {path} was not written ({error.strerror})")
    frames = []
    for number, line in enumerate(lines, 1):
        fields = line.split()
        try:
            if len(fields) != 4:
                raise ValueError
            wall, music, _, _ = (float(value) for value in fields)
            frames.append((wall, music))
        except ValueError:
            raise Missing(f"{path}:{number} is not a frame line (wall, music, delta, beat): {line!r}")
    if len(frames) < 2:
        raise Missing(f"the live run presented {len(frames)} frames ({path})")
    return frames


def frame_times(frames):
    """(music seconds, seconds since the swap before) of every frame but the
    first, whose time holds the start-up."""
    return [(music, wall - frames[i][0]) for i, (wall, music) in enumerate(frames[1:])]


def load_run(path):
    try:
        doc = json.loads(Path(path).read_text())
    except OSError as error:
        raise Missing(f"{path} was not written ({error.strerror})")
    except ValueError as error:
        raise Missing(f"{path} is not JSON: {error}")
    if "run" not in doc or not doc.get("sections"):
        raise Missing(f"{path} holds no whole run with its sections (render_gl_fps --run)")
    for section in doc["sections"]:
        for key in ("name", "title", "from_seconds", "to_seconds", "frames", "seconds"):
            if key not in section:
                raise Missing(f"{path}: a section has no '{key}'")
    return doc


def compare(frame_log, alone_paths):
    """One record a section of the show, in its order: name, title, music
    span, live frames and seconds, drawing alone pooled over the runs, and
    each run's own rate."""
    runs = [load_run(path) for path in alone_paths]
    if not runs:
        raise Missing("no run of drawing alone was given")
    names = [section["name"] for section in runs[0]["sections"]]
    for path, run in zip(alone_paths, runs):
        if [section["name"] for section in run["sections"]] != names:
            raise Missing(f"{path} names other sections than {alone_paths[0]}")
    times = frame_times(read_frames(frame_log))
    compared = []
    for index, section in enumerate(runs[0]["sections"]):
        low, high = section["from_seconds"], section["to_seconds"]
        last = index == len(names) - 1
        live = [seconds for music, seconds in times if music >= low and (music < high or last)]
        alone_frames = sum(run["sections"][index]["frames"] for run in runs)
        alone_seconds = sum(run["sections"][index]["seconds"] for run in runs)
        record = {
            "name": section["name"], "title": section["title"], "from": low, "to": high,
            "live_frames": len(live), "live_seconds": sum(live),
            "alone_frames": alone_frames, "alone_seconds": alone_seconds,
            "alone_each": [run["sections"][index]["frames_per_second"] for run in runs],
        }
        record["live_fps"] = len(live) / sum(live) if live and sum(live) > 0 else None
        record["alone_fps"] = alone_frames / alone_seconds if alone_frames and alone_seconds > 0 else None
        record["ratio"] = (record["live_fps"] / record["alone_fps"]
                           if record["live_fps"] and record["alone_fps"] else None)
        compared.append(record)
    return compared, times, runs


def draw(path, compared, times, width, height):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(figsize=(14, 6), dpi=100)
    music = [m for m, _ in times]
    milliseconds = [s * 1e3 for _, s in times]
    axes.plot(music, milliseconds, linewidth=0.7, color="tab:blue", label="live: time between swaps")
    # Frame times run from milliseconds to a second: a log scale shows both,
    # with room above for the sections' notes.
    alone_ms = [1e3 / record["alone_fps"] for record in compared if record["alone_fps"]]
    bottom = min(milliseconds + alone_ms) / 1.5
    top = max(milliseconds + alone_ms) * 12
    labelled = False
    for index, record in enumerate(compared):
        if index % 2:
            axes.axvspan(record["from"], record["to"], color="0.93", zorder=0)
        if index:
            axes.axvline(record["from"], color="0.5", linewidth=0.8, zorder=1)
        if record["alone_fps"]:
            axes.hlines(1e3 / record["alone_fps"], record["from"], record["to"], colors="tab:orange",
                        linestyles="--", linewidth=2, label=None if labelled else "drawing alone, same heap policy",
                        zorder=3)
            labelled = True
        ratio = f"{record['ratio']:.2f}x" if record["ratio"] else "no ratio"
        live = f"{record['live_fps']:.1f}" if record["live_fps"] else "-"
        alone = f"{record['alone_fps']:.1f}" if record["alone_fps"] else "-"
        # Notes of narrow sections alternate in height so that they do not meet.
        axes.text((record["from"] + record["to"]) / 2, top / (1 if index % 2 == 0 else 3.5),
                  f"{record['title']}\n{live} vs {alone}\n{ratio}", ha="center", va="top", fontsize=8)
    axes.set_xlim(0, compared[-1]["to"])
    axes.set_yscale("log")
    axes.set_ylim(bottom, top)
    axes.set_xlabel("music time (s)")
    axes.set_ylabel("frame time (ms)")
    axes.set_title(f"The live show's frame times at {width}x{height}, section by section, "
                   "against drawing alone (frames/s live vs alone, ratio)")
    axes.legend(loc="lower right", fontsize=8)
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("frame_log")
    parser.add_argument("alone", nargs="+")
    parser.add_argument("--png")
    args = parser.parse_args()
    try:
        compared, times, runs = compare(args.frame_log, args.alone)
    except Missing as missing:
        sys.exit(f"live_show: {missing}")
    for record in compared:
        ratio = f"{record['ratio']:.2f}x" if record["ratio"] else "not measured"
        live = f"{record['live_fps']:.1f}" if record["live_fps"] else "-"
        alone = f"{record['alone_fps']:.1f}" if record["alone_fps"] else "-"
        print(f"{record['title']:>22}: live {live} frames/s over {record['live_frames']} frames, "
              f"alone {alone}, {ratio}")
    if args.png:
        draw(args.png, compared, times, runs[0]["width"], runs[0]["height"])
        print(f"frame-time picture: {args.png}")


if __name__ == "__main__":
    main()
