#!/usr/bin/env python3
"""scripts/counter-signal on recordings made from its own signal, changed as a
sound server or a recorder could change them: a whole recording passes,
however much silence surrounds it and wherever the player dropped out; a
recording that lost frames, repeats them, changes one or ends early fails.

    python3 tests/scripts/counter_signal_test.py SOURCE_DIR
"""
import array
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
SCRIPT = SOURCE / "scripts" / "counter-signal"
SECONDS = 1.5  # longer than one 16384-frame step of the right channel
FRAMES = round(SECONDS * 48000)


def silence(frames):
    return array.array("h", bytes(4 * frames))


class CounterSignal(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        signal = Path(cls.dir.name) / "signal.raw"
        subprocess.run([sys.executable, SCRIPT, "make", str(SECONDS), signal], check=True)
        cls.signal = array.array("h")
        cls.signal.frombytes(signal.read_bytes())

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def check(self, recording):
        path = Path(self.dir.name) / "recording.raw"
        path.write_bytes(recording.tobytes())
        return subprocess.run([sys.executable, SCRIPT, "check", path, str(SECONDS)], capture_output=True, text=True)

    def frames(self, begin, end):
        return self.signal[2 * begin:2 * end]

    def test_the_signal_numbers_every_frame_and_is_never_silent(self):
        self.assertEqual(len(self.signal), 2 * FRAMES)
        numbers = [(self.signal[2 * n] - 1) + (self.signal[2 * n + 1] - 1) * 16384 for n in range(FRAMES)]
        self.assertEqual(numbers, list(range(FRAMES)))
        self.assertNotIn(0, self.signal)

    def test_recordings(self):
        s = self.frames
        cases = [
            # name, recording, passes, what the report must say
            ("whole, silence around it", silence(4800) + s(0, FRAMES) + silence(9600), True,
             "0 drop-outs of 5 ms or more"),
            ("a drop-out of one 2048-frame block, and a short one",
             s(0, 30000) + silence(2048) + s(30000, 50000) + silence(100) + s(50000, FRAMES), True,
             "1 drop-outs of 5 ms or more, 43 ms in all, longest 42.7 ms (2 silences in all)"),
            ("a block lost by the recorder", s(0, 30000) + s(31024, FRAMES), False,
             "expected 30000, found 31024 (+1024 frames)"),
            ("a block recorded twice", s(0, 30000) + s(28976, FRAMES), False, "(-1024 frames)"),
            ("a block lost where the player had dropped out, taking the silence's end with it",
             s(0, 30000) + silence(512) + s(30512, FRAMES), False, "expected 30000, found 30512"),
            ("one sample changed", s(0, 1000) + array.array("h", [20000, 1]) + s(1001, FRAMES), False,
             "1 changed frames"),
            ("the end never recorded", s(0, FRAMES - 4800), False, f"last number {FRAMES - 4801} of {FRAMES - 1}"),
            ("nothing but silence", silence(FRAMES), False, "0 breaks"),
        ]
        for name, recording, passes, said in cases:
            with self.subTest(name):
                result = self.check(recording)
                self.assertEqual(result.returncode, 0 if passes else 1, result.stdout + result.stderr)
                self.assertIn(said, result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
