#!/usr/bin/env python3
"""Builds the one table scripts/bench prints from what the benchmarks left
in a directory: their JSON output (--benchmark_out) and the frame probe's
start-up lines.

    python3 scripts/bench_table.py DIR
"""
import json
import os
import re
import statistics
import sys
from pathlib import Path

SECTIONS = [
    ("two_flamingos", "two flamingos"),
    ("row", "the row"),
    ("rings", "the rings"),
    ("jumps", "rings, camera jumps"),
    ("lone_flamingo", "lone flamingo"),
    ("fade", "the fade"),
]


def load(path):
    try:
        return json.loads(path.read_text())
    except (OSError, ValueError):
        return None


def text_of(path):
    try:
        return path.read_text()
    except OSError:
        return ""


def figure(path, pattern):
    """The number the pattern's first group finds in the text at path, or None."""
    found = re.search(pattern, text_of(path))
    return float(found.group(1)) if found else None


def runs(doc, aggregate=None):
    """The benchmark runs of a JSON document by run name: the iterations, or
    the named aggregate."""
    found = {}
    for bench in (doc or {}).get("benchmarks", []):
        if bench.get("error_occurred"):
            continue
        if aggregate is None and bench.get("run_type") == "iteration":
            found[bench["run_name"]] = bench
        elif aggregate is not None and bench.get("aggregate_name") == aggregate:
            found[bench["run_name"]] = bench
    return found


def per_second(unit):
    return {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1.0}[unit]


def obj_rows(doc):
    rows = []
    medians = runs(doc, "median")
    for text, label in (("large", "OBJ read, generated 1M faces"), ("model", "OBJ read, the demo's model")):
        ours = medians.get(f"{text}/orvel")
        theirs = medians.get(f"{text}/tinyobjloader")
        if not ours or not theirs:
            rows.append((label, "not measured", ""))
            continue
        ours_mb = ours["bytes_per_second"] / 1e6
        theirs_mb = theirs["bytes_per_second"] / 1e6
        rows.append((label, f"{ours_mb:.1f} MB/s",
                     f"tinyobjloader {theirs_mb:.1f} MB/s on the same text ({ours_mb / theirs_mb:.2f}x)"))
    return rows


def scene_rows(doc):
    rows = []
    fastest = runs(doc, "min")
    cases = (
        ("100", "ns/recomputed", "Scene update, every node changed", "per node recomputed, 100k nodes in families"),
        ("0", "ns/visited", "Scene update, nothing changed", "per node visited, 100k nodes in families"),
    )
    for changed, counter, label, note in cases:
        name = f"BM_SceneUpdate/nodes:100000/changed%:{changed}/families:1/manual_time"
        run = fastest.get(name)
        rows.append((label, f"{run[counter]:.2f} ns" if run else "not measured",
                     note + " (fastest of 3)" if run else ""))
    return rows


def demo_frame_rows(doc):
    rows = []
    by_section = {}
    for name, run in runs(doc).items():
        match = re.match(r"BM_DemoFrame/([a-z_]+)", name)
        if match:
            by_section[match.group(1)] = run
    for key, label in SECTIONS:
        run = by_section.get(key)
        if not run:
            rows.append((f"Demo frame, {label}", "not measured", ""))
            continue
        micros = run["real_time"] / per_second(run["time_unit"]) * 1e6
        allocs = run["allocs/frame"]
        figure = f"{micros:.1f} us CPU"
        note = (f"{run['gl_calls/frame']:.0f} GL calls, {run['bytes/frame'] / 1e3:.1f} kB to buffers; "
                f"allocs/warm frame {allocs:.2f} (max {run['max_allocs']:.0f}) over {run['iterations']} frames; "
                f"1st frame {run['allocs_1st']:.0f}, 2nd {run['allocs_2nd']:.0f}")
        rows.append((f"Demo frame, {label}", figure, note))
    return rows


def audio_rows(doc):
    context = (doc or {}).get("context", {})
    if "jitter_rms_ms" not in context:
        return [("Music clock jitter", "not measured", ""), ("Music clock offset", "not measured", "")]
    rows = [("Music clock jitter", f"{float(context['jitter_rms_ms']):.4f} ms RMS",
             f"99th percentile {float(context['jitter_p99_ms']):.4f} ms, worst "
             f"{float(context['jitter_worst_ms']):.4f} ms, (dposition - dwall) per 60 Hz frame")]
    if "offset_median_ms" in context:
        rows.append(("Music clock offset", f"{float(context['offset_median_ms']):+.2f} ms",
                     f"position - played by the sink, from {float(context['offset_low_ms']):+.2f} "
                     f"to {float(context['offset_high_ms']):+.2f} ms"))
        if "line_offset_median_ms" in context:
            rows.append(("Music clock offset from the sink's line", f"{float(context['line_offset_median_ms']):+.2f} ms",
                         f"the recorder's late blocks left out, from {float(context['line_offset_low_ms']):+.2f} "
                         f"to {float(context['line_offset_high_ms']):+.2f} ms"))
    else:
        rows.append(("Music clock offset", "not measured", "the sink's monitor gave no recording"))
    return rows


STARTUP = re.compile(
    r"start-up ms: window asked (?P<asked>[-\d.]+), window made (?P<made>[-\d.]+), "
    r"shaders from (?P<shaders>[-\d.]+), linked (?P<linked>[-\d.]+), first pass (?P<pass>[-\d.]+), "
    r"first swap from (?P<swap_from>[-\d.]+) to (?P<swap_to>[-\d.]+)")


def startup_rows(directory):
    samples = []
    for path in sorted(directory.glob("startup*.txt")):
        match = STARTUP.search(path.read_text(errors="replace"))
        if match:
            point = {key: float(value) for key, value in match.groupdict().items()}
            if min(point.values()) >= 0:
                samples.append(point)
    if not samples:
        return [("Start-up to first frame", "not measured", "the probe saw no start-up")]

    def median(span):
        return statistics.median(span(p) for p in samples)

    runs_note = f"median of {len(samples)} runs"
    return [
        ("Start-up: to the window", f"{median(lambda p: p['made']):.1f} ms",
         f"process start to window made ({median(lambda p: p['made'] - p['asked']):.1f} ms "
         "in glfwCreateWindow; before it: audio, GLFW)"),
        ("Start-up: set-up", f"{median(lambda p: p['pass'] - p['made']):.1f} ms",
         "window made to the first pass: GL info, Demo::create"),
        ("Start-up: shader compile+link", f"{median(lambda p: p['linked'] - p['shaders']):.1f} ms",
         "first glCompileShader to glLinkProgram returned (within set-up)"),
        ("Start-up: first pass", f"{median(lambda p: p['swap_from'] - p['pass']):.1f} ms",
         "first pass's CPU work up to its swap"),
        ("Start-up: first swap", f"{median(lambda p: p['swap_to'] - p['swap_from']):.1f} ms",
         "glfwSwapBuffers of the first frame (the driver finishes its work)"),
        ("Start-up: to first frame", f"{median(lambda p: p['swap_to']):.1f} ms",
         f"process start to the first swap returned, {runs_note}"),
    ]


# --- Extra rows ---------------------------------------------------------------
# A benchmark added to scripts/bench (its "Extra benchmarks" place) writes
# DIR/<name>.json or text; give it a function here returning its rows and list
# it in EXTRA_ROWS.
def audio_thread_rows(directory):
    """The output thread's allocations once it plays, from audio_thread_alloc."""
    text = text_of(directory / "audio_thread.txt")
    started = re.search(r"once started:\s+(\d+) operator new, (\d+) malloc-family calls", text)
    split = re.search(r"client libraries: (\d+); elsewhere \(our code, the decoder\): (\d+)", text)
    played = re.search(r"(\d+) s of the track played, (\d+) underruns", text)
    if not (started and split and played):
        return [("Audio thread allocations", "not measured", "audio_thread_alloc gave no figures")]
    return [("Audio thread allocations", f"{started.group(1)} new, {split.group(2)} malloc",
             f"in our code and the decoder over {played.group(1)} s of play after start; "
             f"{split.group(1)} malloc calls inside the sound server's client library; "
             f"{played.group(2)} underruns")]


CAPTURED_FRAMES = 120  # 40 to 42 s at 60 frames/s, as scripts/bench captures them


def capture_rows(directory):
    """orvel-capture of 2 s of the rings at 1080p: peak memory, and frames per
    second against render_gl_fps's ring section at the same size."""
    doc = load(directory / "capture.json")
    if not doc or doc.get("status") != 0:
        return [("Capture peak memory, 1080p", "not measured", ""), ("Capture rate / drawing alone", "not measured", "")]
    mb = lambda kb: f"{kb / 1024:.0f} MB" if kb else "?"
    rows = [("Capture peak memory, 1080p", mb(doc["tree_peak_kb"]),
             f"largest process (/usr/bin/time's figure); the capture {mb(doc['capture_peak_kb'])}, "
             f"the encoder {mb(doc['encoder_peak_kb'])}")]
    ring_section = r"ring section .*: ([\d.]+) frames/s"
    once_drawing = r"frames in [\d:]+ \(([\d.]+) frames/s\)"  # the capture's last progress line
    drawn = figure(directory / "render_gl_fps.txt", ring_section)
    default_heap = figure(directory / "render_gl_fps_default_heap.txt", ring_section)
    own = figure(directory / "capture_progress.txt", once_drawing)
    bare = figure(directory / "capture_unencoded_progress.txt", once_drawing)
    rate = CAPTURED_FRAMES / doc["seconds"]
    own_note = f" ({own:.1f} once drawing began)" if own else ""
    default_note = f"; {default_heap:.1f} with glibc's default heap" if default_heap else ""
    encoder_cpu = doc.get("encoder_cpu_seconds")
    encoder_note = (f"; the encoder used at least {encoder_cpu / CAPTURED_FRAMES * 1000:.0f} ms of processor time "
                    f"a frame on {os.cpu_count()} cores" if encoder_cpu else "")
    if drawn:
        rows.append(("Capture rate / drawing alone", f"{rate / drawn:.2f}x",
                     f"{rate:.1f} frames/s for 2 s of the rings at 1080p, start-up included{own_note}; "
                     f"render_gl_fps {drawn:.1f} frames/s just before, freed memory kept as the capture "
                     f"keeps it{default_note}{encoder_note}"))
    else:
        rows.append(("Capture rate / drawing alone", "not measured", "render_gl_fps gave no figure"))
    if drawn and bare:
        rows.append(("Capture without encoding / drawing alone", f"{bare / drawn:.2f}x",
                     f"{bare:.1f} frames/s once drawing began, the frames read back, converted "
                     f"and piped to a reader that drops them"))
    return rows


EXTRA_ROWS = [audio_thread_rows, capture_rows]
# -------------------------------------------------------------------------------


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench_table.py DIR")
    directory = Path(sys.argv[1])
    rows = []
    rows += obj_rows(load(directory / "obj.json"))
    rows += scene_rows(load(directory / "scene.json"))
    rows += demo_frame_rows(load(directory / "render.json"))
    rows += audio_rows(load(directory / "audio_clock.json"))
    rows += startup_rows(directory)
    for extra in EXTRA_ROWS:
        rows += extra(directory)

    header = ("measure", "figure", "beside it")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(3)]
    line = "+" + "+".join("-" * (w + 2) for w in widths) + "+"
    print(line)
    print("| " + " | ".join(header[i].ljust(widths[i]) for i in range(3)) + " |")
    print(line)
    for row in rows:
        print("| " + " | ".join(row[i].ljust(widths[i]) for i in range(3)) + " |")
    print(line)


if __name__ == "__main__":
    main()
