#!/usr/bin/env python3
"""scripts/bench_table.py on a small directory of the JSON the measurements
write: whole, every row has its figure and the table ends with status 0;
with one file or field taken away or broken, that group's rows say "not
measured" with the reason, and the table ends with status 1.

    python3 tests/scripts/bench_table_test.py SOURCE_DIR
"""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
TABLE = SOURCE / "scripts" / "bench_table.py"

SECTIONS = [("two_flamingos", "two flamingos", 0.0, 16.875), ("row", "the row", 16.875, 31.875),
            ("rings", "the rings", 31.875, 61.875)]


def gbench(*runs):
    return {"context": {}, "benchmarks": list(runs)}


def aggregate(name, kind, **counters):
    return {"name": f"{name}_{kind}", "run_name": name, "run_type": "aggregate", "aggregate_name": kind, **counters}


def iteration(name, **counters):
    return {"name": name, "run_name": name, "run_type": "iteration", **counters}


def demo_frame(section, title):
    return iteration(f"BM_DemoFrame/{section}/iterations:100/manual_time", label=title, real_time=50.0, time_unit="us", iterations=100,
                     **{"gl_calls/frame": 12, "bytes/frame": 2000, "allocs/frame": 0, "max_allocs": 0,
                        "allocs_1st": 3, "allocs_2nd": 1})


def gl_fps_run(rate):
    return {"width": 1920, "height": 1080, "keep_freed": True, "run": {"fps": 10, "frames": 300, "seconds": 30.0},
            "sections": [{"name": name, "title": title, "from_seconds": low, "to_seconds": high,
                          "frames": int((high - low) * 10), "seconds": (high - low) * 10 / rate,
                          "frames_per_second": rate} for name, title, low, high in SECTIONS]}


def whole_directory():
    """File name -> contents of a directory that gives every row."""
    files = {
        "obj.json": gbench(*(aggregate(f"{text}/{reader}", "median", bytes_per_second=1e8)
                             for text in ("large", "model") for reader in ("orvel", "tinyobjloader"))),
        "scene.json": gbench(*(aggregate(f"BM_SceneUpdate/nodes:100000/changed%:{changed}/families:1/manual_time",
                                         "min", **{"ns/recomputed": 3.0, "ns/visited": 1.0})
                               for changed in (0, 100))),
        "render.json": gbench(*(demo_frame(name, title) for name, title, _, _ in SECTIONS)),
        "audio_clock.json": {"context": {key: "0.5" for key in (
            "jitter_rms_ms", "jitter_p99_ms", "jitter_worst_ms", "offset_median_ms", "offset_low_ms",
            "offset_high_ms", "line_offset_median_ms", "line_offset_low_ms", "line_offset_high_ms")},
            "benchmarks": []},
        "audio_thread.json": {"device": "ALSA default", "seconds_played": 10, "underruns": 0,
                              "setting_up": {"operator_new": 5, "malloc": 9},
                              "once_started": {"operator_new": 0, "malloc": 2, "malloc_in_sound_library": 2,
                                               "malloc_elsewhere": 0}},
        "capture.json": {"status": 0, "seconds": 20.0, "tree_peak_kb": 400000, "capture_peak_kb": 300000,
                         "encoder_peak_kb": 400000, "encoder_cpu_seconds": 30.0},
        "render_gl_fps.json": {"width": 1920, "height": 1080, "keep_freed": True,
                               "sections": [{"name": "two_flamingos", "frames_per_second": 40.0},
                                            {"name": "rings", "frames_per_second": 12.0}]},
        "render_gl_fps_default_heap.json": {"width": 1920, "height": 1080, "keep_freed": False,
                                            "sections": [{"name": "rings", "frames_per_second": 9.0}]},
        "live_alone_before.json": gl_fps_run(20.0 / 0.9),
        "live_alone_after.json": gl_fps_run(20.0 / 0.9),
    }
    for name in ("capture_trace.json", "capture_unencoded_trace.json"):
        events = []
        for frame in range(10):
            events.append({"name": f"frame {frame}", "ph": "i", "s": "g", "ts": 1000 + frame * 100000})
            events.append({"name": "render", "cat": "orvel::renderer", "ph": "B", "ts": 2000 + frame * 100000})
            events.append({"name": "render", "cat": "orvel::renderer", "ph": "E", "ts": 90000 + frame * 100000})
        files[name] = {"traceEvents": events, "displayTimeUnit": "ms"}
    for run in (1, 2, 3):
        files[f"startup{run}.json"] = {"frames": 30, "frames_per_second": 20.0, "startup_ms": {
            "window_asked": 100.0, "window_made": 150.0, "shaders_from": 160.0, "linked": 200.0,
            "first_pass": 210.0, "first_swap_from": 230.0, "first_swap_to": 260.0 + run}}
    # The live run: 18 frames a second of music, 0.05 s apart (20 frames/s).
    lines = [f"{1.0 + k * 0.05:.6f} {k / 18:.6f} 0.055 0.0" for k in range(int(61.875 * 18))]
    files["live_frames.log"] = "\n".join(lines) + "\n"
    return files


def write(directory, files):
    for name, contents in files.items():
        (directory / name).write_text(contents if isinstance(contents, str) else json.dumps(contents))


def run_table(files):
    with tempfile.TemporaryDirectory() as scratch:
        write(Path(scratch), files)
        done = subprocess.run([sys.executable, str(TABLE), scratch], capture_output=True, text=True)
    rows = {}
    for line in done.stdout.splitlines():
        cells = [cell.strip() for cell in line.strip("|").split("|")]
        if line.startswith("| ") and len(cells) == 3:
            rows[cells[0]] = (cells[1], cells[2])
    return done.returncode, rows, done.stderr


def without(name):
    return lambda files: files.pop(name)


def edit(name, change):
    return lambda files: change(files[name])


def drop_counter(doc):
    del doc["benchmarks"][1]["gl_calls/frame"]


def fail_run(doc):
    doc["benchmarks"][2].update(error_occurred=True, error_message="ran to frame 3, the section ends at 9")


def lose_rings(doc):
    doc["sections"] = [s for s in doc["sections"] if s["name"] != "rings"]


def unseen_instant(doc):
    doc["startup_ms"]["linked"] = None


def garble_log(files):
    files["live_frames.log"] = files["live_frames.log"].replace("0.055", "dt=0.055", 1)


class BenchTable(unittest.TestCase):
    def test_whole_directory_gives_every_figure(self):
        status, rows, errors = run_table(whole_directory())
        self.assertEqual(status, 0, errors)
        missing = [label for label, (figure, _) in rows.items() if figure == "not measured"]
        self.assertEqual(missing, [])
        # The section rows are named from the benchmarks' JSON, in its order.
        self.assertIn("Demo frame, the row", rows)
        self.assertEqual(rows["Live / drawing alone, the rings"][0], "0.90x")
        self.assertEqual(rows["Capture rate / drawing alone"][0], "0.04x")

    def test_section_titles_come_from_the_json(self):
        files = whole_directory()
        files["render.json"]["benchmarks"][0]["label"] = "a section renamed"
        _, rows, _ = run_table(files)
        self.assertIn("Demo frame, a section renamed", rows)
        self.assertNotIn("Demo frame, two flamingos", rows)

    def test_a_missing_figure_is_not_measured_with_its_reason(self):
        # name | how the directory is broken | the row | words the reason holds
        cases = [
            ("a benchmark file not written", without("render.json"), "Demo frame", "render.json was not written"),
            ("a counter renamed away", edit("render.json", drop_counter), "Demo frame",
             "BM_DemoFrame/row/iterations:100/manual_time has no 'gl_calls/frame'"),
            ("a benchmark that failed", edit("render.json", fail_run), "Demo frame, rings",
             "BM_DemoFrame/rings/iterations:100/manual_time failed: ran to frame 3"),
            ("a section render_gl_fps did not measure", edit("render_gl_fps.json", lose_rings), "Capture",
             "render_gl_fps.json has no section 'rings'"),
            ("an instant the probe never saw", edit("startup2.json", unseen_instant), "Start-up to first frame",
             "startup2.json's startup_ms has no 'linked'"),
            ("a program's JSON not written", without("audio_thread.json"), "Audio thread allocations",
             "audio_thread.json was not written"),
            ("a frame log line of another shape", garble_log, "Live / drawing alone",
             "live_frames.log:1 is not a frame line"),
            ("the run after the live one missing", without("live_alone_after.json"), "Live / drawing alone",
             "live_alone_after.json was not written"),
        ]
        for name, breaking, row, reason in cases:
            with self.subTest(name):
                files = whole_directory()
                breaking(files)
                status, rows, errors = run_table(files)
                self.assertEqual(status, 1)
                self.assertIn("not measured", errors)
                self.assertIn(row, rows)
                self.assertEqual(rows[row][0], "not measured")
                self.assertIn(reason, rows[row][1])


if __name__ == "__main__":
    unittest.main()
