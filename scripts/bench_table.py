#!/usr/bin/env python3
"""Builds the one table scripts/bench prints from the JSON the measurements
left in a directory: Google Benchmark's own (--benchmark_out), and the --json
files of the programs that are not Google benchmarks (render_gl_fps,
audio_thread_alloc, the frame probe's ORVEL_PROBE_JSON, capture_peak.py,
orvel-capture's --trace).

    python3 scripts/bench_table.py DIR

Every row holds a figure or says "not measured" with the reason (a file not
written, a benchmark that failed, a field the file lacks); the table then
ends with status 1, so that no figure goes missing unnoticed.
"""
import json
import os
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import live_show  # noqa: E402

Missing = live_show.Missing


def load(directory, name):
    path = directory / name
    try:
        return json.loads(path.read_text())
    except OSError:
        raise Missing(f"{name} was not written")
    except ValueError as error:
        raise Missing(f"{name} is not JSON: {error}")


def field(mapping, key, where):
    """mapping[key], or Missing naming the file or run that lacks it."""
    if not isinstance(mapping, dict) or mapping.get(key) is None:
        raise Missing(f"{where} has no '{key}'")
    return mapping[key]


def runs(doc, where, aggregate=None):
    """A Google Benchmark document's runs by name: the iterations, or the
    named aggregate. A run that failed raises Missing with its message."""
    found = {}
    for bench in field(doc, "benchmarks", where):
        name = field(bench, "run_name", where)
        if aggregate is None and bench.get("run_type") == "iteration" or \
                aggregate is not None and bench.get("aggregate_name") == aggregate:
            found[name] = bench
        if bench.get("error_occurred"):
            found[name] = Missing(f"{name} failed: {bench.get('error_message', 'no message')}")
    return found


def run_named(found, name, where):
    run = found.get(name)
    if run is None:
        raise Missing(f"{where} has no run {name}")
    if isinstance(run, Missing):
        raise run
    return run


def per_second(unit):
    return {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1.0}[unit]


def obj_rows(directory):
    found = runs(load(directory, "obj.json"), "obj.json", "median")
    rows = []
    for text, label in (("large", "OBJ read, generated 1M faces"), ("model", "OBJ read, the demo's model")):
        ours = field(run_named(found, f"{text}/orvel", "obj.json"), "bytes_per_second", f"{text}/orvel") / 1e6
        theirs = field(run_named(found, f"{text}/tinyobjloader", "obj.json"), "bytes_per_second",
                       f"{text}/tinyobjloader") / 1e6
        rows.append((label, f"{ours:.1f} MB/s",
                     f"tinyobjloader {theirs:.1f} MB/s on the same text ({ours / theirs:.2f}x)"))
    return rows


def scene_rows(directory):
    found = runs(load(directory, "scene.json"), "scene.json", "min")
    rows = []
    cases = (
        ("100", "ns/recomputed", "Scene update, every node changed", "per node recomputed, 100k nodes in families"),
        ("0", "ns/visited", "Scene update, nothing changed", "per node visited, 100k nodes in families"),
    )
    for changed, counter, label, note in cases:
        name = f"BM_SceneUpdate/nodes:100000/changed%:{changed}/families:1/manual_time"
        run = run_named(found, name, "scene.json")
        rows.append((label, f"{field(run, counter, name):.2f} ns", note + " (fastest of 3)"))
    return rows


def demo_frame_rows(directory):
    """One row a section of the show, named and ordered as render_bench ran
    them (BM_DemoFrame/<section>, its title as the run's label)."""
    doc = load(directory, "render.json")
    rows = []
    for name, run in runs(doc, "render.json").items():
        if not name.startswith("BM_DemoFrame/"):
            continue
        label = f"Demo frame, {name.split('/')[1]}"
        if isinstance(run, Missing):
            rows.append((label, "not measured", str(run)))
            continue
        label = f"Demo frame, {field(run, 'label', name)}"
        counter = lambda key: field(run, key, name)  # noqa: E731
        micros = counter("real_time") / per_second(counter("time_unit")) * 1e6
        note = (f"{counter('gl_calls/frame'):.0f} GL calls, {counter('bytes/frame') / 1e3:.1f} kB to buffers; "
                f"allocs/warm frame {counter('allocs/frame'):.2f} (max {counter('max_allocs'):.0f}) over "
                f"{counter('iterations')} frames; 1st frame {counter('allocs_1st'):.0f}, "
                f"2nd {counter('allocs_2nd'):.0f}")
        rows.append((label, f"{micros:.1f} us CPU", note))
    if not rows:
        raise Missing("render.json has no BM_DemoFrame run")
    return rows


def audio_rows(directory):
    context = field(load(directory, "audio_clock.json"), "context", "audio_clock.json")
    get = lambda key: float(field(context, key, "audio_clock.json's context"))  # noqa: E731
    rows = [("Music clock jitter", f"{get('jitter_rms_ms'):.4f} ms RMS",
             f"99th percentile {get('jitter_p99_ms'):.4f} ms, worst {get('jitter_worst_ms'):.4f} ms, "
             "(dposition - dwall) per 60 Hz frame")]
    if "offset_median_ms" not in context:
        rows.append(("Music clock offset", "not measured",
                     "audio_clock.json has no 'offset_median_ms': the sink's monitor gave no recording"))
        return rows
    rows.append(("Music clock offset", f"{get('offset_median_ms'):+.2f} ms",
                 f"position - played by the sink, from {get('offset_low_ms'):+.2f} to {get('offset_high_ms'):+.2f} ms"))
    rows.append(("Music clock offset from the sink's line", f"{get('line_offset_median_ms'):+.2f} ms",
                 f"the recorder's late blocks left out, from {get('line_offset_low_ms'):+.2f} "
                 f"to {get('line_offset_high_ms'):+.2f} ms"))
    return rows


STARTUP_KEYS = ("window_asked", "window_made", "shaders_from", "linked", "first_pass", "first_swap_from",
                "first_swap_to")


def startup_rows(directory):
    samples = []
    paths = sorted(directory.glob("startup*.json"))
    if not paths:
        raise Missing("no startup*.json was written (the frame probe's ORVEL_PROBE_JSON)")
    for path in paths:
        doc = load(directory, path.name)
        startup = field(doc, "startup_ms", path.name)
        samples.append({key: float(field(startup, key, f"{path.name}'s startup_ms")) for key in STARTUP_KEYS})

    def median(span):
        return statistics.median(span(p) for p in samples)

    return [
        ("Start-up: to the window", f"{median(lambda p: p['window_made']):.1f} ms",
         f"process start to window made ({median(lambda p: p['window_made'] - p['window_asked']):.1f} ms "
         "in glfwCreateWindow; before it: audio, GLFW)"),
        ("Start-up: set-up", f"{median(lambda p: p['first_pass'] - p['window_made']):.1f} ms",
         "window made to the first pass: GL info, Demo::create"),
        ("Start-up: shader compile+link", f"{median(lambda p: p['linked'] - p['shaders_from']):.1f} ms",
         "first glCompileShader to glLinkProgram returned (within set-up)"),
        ("Start-up: first pass", f"{median(lambda p: p['first_swap_from'] - p['first_pass']):.1f} ms",
         "first pass's CPU work up to its swap"),
        ("Start-up: first swap", f"{median(lambda p: p['first_swap_to'] - p['first_swap_from']):.1f} ms",
         "glfwSwapBuffers of the first frame (the driver finishes its work)"),
        ("Start-up: to first frame", f"{median(lambda p: p['first_swap_to']):.1f} ms",
         f"process start to the first swap returned, median of {len(samples)} runs"),
    ]


def audio_thread_rows(directory):
    """The output thread's allocations once it plays, from audio_thread_alloc."""
    doc = load(directory, "audio_thread.json")
    started = field(doc, "once_started", "audio_thread.json")
    get = lambda key: field(started, key, "audio_thread.json's once_started")  # noqa: E731
    return [("Audio thread allocations", f"{get('operator_new')} new, {get('malloc_elsewhere')} malloc",
             f"in our code and the decoder over {field(doc, 'seconds_played', 'audio_thread.json')} s of play "
             f"after start; {get('malloc_in_sound_library')} malloc calls inside the sound server's client library; "
             f"{field(doc, 'underruns', 'audio_thread.json')} underruns")]


def section_rate(directory, name, section):
    """frames/s of one section in a render_gl_fps --json file."""
    for measured in field(load(directory, name), "sections", name):
        if measured.get("name") == section:
            return float(field(measured, "frames_per_second", f"{name}'s {section}"))
    raise Missing(f"{name} has no section '{section}'")


def rate_once_drawing(directory, name):
    """Frames drawn a second by a capture's trace: its frame marks over the
    time from the first mark to the last event."""
    events = field(load(directory, name), "traceEvents", name)
    marks = [event["ts"] for event in events if event.get("ph") == "i" and event.get("name", "").startswith("frame ")]
    if len(marks) < 2:
        raise Missing(f"{name} marks {len(marks)} frames")
    seconds = (max(event["ts"] for event in events) - min(marks)) / 1e6
    return len(marks) / seconds


def capture_rows(directory):
    """orvel-capture of 2 s of the rings at 1080p: peak memory, and frames per
    second against render_gl_fps's ring section at the same size."""
    doc = load(directory, "capture.json")
    if field(doc, "status", "capture.json") != 0:
        raise Missing(f"the capture ended with status {doc['status']}")
    mb = lambda kb: f"{kb / 1024:.0f} MB" if kb else "?"  # noqa: E731
    rows = [("Capture peak memory, 1080p", mb(field(doc, "tree_peak_kb", "capture.json")),
             f"largest process (/usr/bin/time's figure); the capture {mb(doc.get('capture_peak_kb'))}, "
             f"the encoder {mb(doc.get('encoder_peak_kb'))}")]
    frames = len([e for e in field(load(directory, "capture_trace.json"), "traceEvents", "capture_trace.json")
                  if e.get("ph") == "i"])
    rate = frames / field(doc, "seconds", "capture.json")
    own = rate_once_drawing(directory, "capture_trace.json")
    drawn = section_rate(directory, "render_gl_fps.json", "rings")
    default_heap = section_rate(directory, "render_gl_fps_default_heap.json", "rings")
    encoder_cpu = doc.get("encoder_cpu_seconds")
    encoder_note = (f"; the encoder used at least {encoder_cpu / frames * 1000:.0f} ms of processor time "
                    f"a frame on {os.cpu_count()} cores" if encoder_cpu else "; the encoder's processor time unseen")
    rows.append(("Capture rate / drawing alone", f"{rate / drawn:.2f}x",
                 f"{rate:.1f} frames/s for {frames} frames of the rings at 1080p, start-up included "
                 f"({own:.1f} once drawing began); render_gl_fps {drawn:.1f} frames/s just before, freed memory "
                 f"kept as the capture keeps it; {default_heap:.1f} with glibc's default heap{encoder_note}"))
    bare = rate_once_drawing(directory, "capture_unencoded_trace.json")
    rows.append(("Capture without encoding / drawing alone", f"{bare / drawn:.2f}x",
                 f"{bare:.1f} frames/s once drawing began, the frames read back, converted "
                 f"and piped to a reader that drops them"))
    return rows


LIVE_ALONE = ("live_alone_before.json", "live_alone_after.json")


def live_rows(directory):
    """The live program in the virtual desktop against drawing alone under the
    same heap policy, run just before and just after it, each section."""
    compared, _, _ = live_show.compare(directory / "live_frames.log", [directory / name for name in LIVE_ALONE])
    rows = []
    for record in compared:
        label = f"Live / drawing alone, {record['title']}"
        if not record["ratio"]:
            rows.append((label, "not measured",
                         f"{record['live_frames']} live frames, {record['alone_frames']} drawn alone in the section"))
            continue
        before, after = record["alone_each"]
        rows.append((label, f"{record['ratio']:.2f}x",
                     f"live {record['live_fps']:.1f} frames/s over {record['live_frames']} frames; alone "
                     f"{record['alone_fps']:.1f} ({before:.1f} before, {after:.1f} after)"))
    return rows


# Each group of rows with the labels it shows when it cannot be measured.
GROUPS = [
    (obj_rows, ["OBJ read"]),
    (scene_rows, ["Scene update"]),
    (demo_frame_rows, ["Demo frame"]),
    (audio_rows, ["Music clock"]),
    (startup_rows, ["Start-up to first frame"]),
    (audio_thread_rows, ["Audio thread allocations"]),
    (capture_rows, ["Capture"]),
    (live_rows, ["Live / drawing alone"]),
]


def table(directory):
    """The rows, and how many say "not measured"."""
    rows = []
    for rows_of, labels in GROUPS:
        try:
            rows += rows_of(directory)
        except Missing as missing:
            rows += [(label, "not measured", str(missing)) for label in labels]
    return rows, sum(1 for row in rows if row[1] == "not measured")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench_table.py DIR")
    rows, unmeasured = table(Path(sys.argv[1]))
    header = ("measure", "figure", "beside it")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(3)]
    line = "+" + "+".join("-" * (w + 2) for w in widths) + "+"
    print(line)
    print("| " + " | ".join(header[i].ljust(widths[i]) for i in range(3)) + " |")
    print(line)
    for row in rows:
        print("| " + " | ".join(row[i].ljust(widths[i]) for i in range(3)) + " |")
    print(line)
    if unmeasured:
        print(f"bench_table: {unmeasured} rows not measured; the reasons are beside them", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
