#!/usr/bin/python3
"""tests/drivers/compare_stills.py on stills made here from one picture:
rounding (a level or two on a few pixels) passes; a pixel further off, the
same small error over the whole frame, another size or a file that is not
there fail, each with its status.

    compare_stills_test.py SOURCE_DIR
"""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy
from PIL import Image

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
COMPARE = SOURCE / "tests" / "drivers" / "compare_stills.py"

WIDTH, HEIGHT = 96, 54


def picture():
    """A frame with gradients and hard edges, as a still has."""
    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH]
    rgba = numpy.zeros((HEIGHT, WIDTH, 4), dtype=numpy.uint8)
    rgba[..., 0] = (x * 255 // (WIDTH - 1)).astype(numpy.uint8)
    rgba[..., 1] = (y * 255 // (HEIGHT - 1)).astype(numpy.uint8)
    rgba[..., 2] = numpy.where((x // 8 + y // 8) % 2 == 0, 250, 5).astype(numpy.uint8)
    rgba[..., 3] = 255
    return rgba


def nudged(rgba, pixels, channel, by):
    """rgba with `channel` of each (x, y) in `pixels` moved by `by` levels,
    away from the end of the range it is near."""
    out = rgba.copy()
    for x, y in pixels:
        value = int(out[y, x, channel])
        out[y, x, channel] = value + by if value + by <= 255 else value - by
    return out


def everywhere(rgba, channel, by):
    return nudged(rgba, [(x, y) for y in range(HEIGHT) for x in range(WIDTH)], channel, by)


class CompareStills(unittest.TestCase):
    def run_compare(self, still, reference, *options):
        return subprocess.run([sys.executable, str(COMPARE), *options, str(still), str(reference)],
                              capture_output=True, text=True, check=False)

    def test_table(self):
        base = picture()
        rows = [
            # name, the still (None: no file), options, status, start of the line printed
            ("the same picture", base, [], 0, "match: largest difference 0/255, 0 of"),
            ("one pixel a level off", nudged(base, [(40, 20)], 0, 1), [], 0, "match: largest difference 1/255, 1 of"),
            ("edge pixels two levels off", nudged(base, [(8, 3), (16, 40), (95, 53)], 2, 2), [], 0,
             "match: largest difference 2/255, 3 of"),
            ("one pixel three levels off", nudged(base, [(40, 20)], 1, 3), [], 1,
             "DIFFER: largest difference 3/255, 1 of"),
            ("one pixel three levels off, three allowed", nudged(base, [(40, 20)], 1, 3), ["--max-level", "3"], 0,
             "match: largest difference 3/255"),
            ("a level off everywhere", everywhere(base, 0, 1), [], 1, f"DIFFER: largest difference 1/255, {WIDTH * HEIGHT} of"),
            ("a level off everywhere, a lower PSNR allowed", everywhere(base, 0, 1), ["--min-psnr", "50"], 0,
             "match: largest difference 1/255"),
            ("only the alpha off", everywhere(base, 3, 40), [], 1, "DIFFER: largest difference 40/255"),
            ("another picture", numpy.ascontiguousarray(base[::-1]), [], 1, "DIFFER: "),
            ("another size", base[:HEIGHT - 2], [], 1, ""),
            ("no still", None, [], 2, ""),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            reference = Path(scratch) / "reference.png"
            Image.fromarray(base, "RGBA").save(reference)
            for name, still_pixels, options, status, printed in rows:
                with self.subTest(name):
                    still = Path(scratch) / "still.png"
                    still.unlink(missing_ok=True)
                    if still_pixels is not None:
                        Image.fromarray(still_pixels, "RGBA").save(still)
                    result = self.run_compare(still, reference, *options)
                    self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                    if status == 2 or printed == "":
                        self.assertEqual(result.stdout, "")
                        self.assertNotEqual(result.stderr, "")
                    else:
                        self.assertTrue(result.stdout.startswith(printed), result.stdout)
                        self.assertEqual(result.stdout.count("\n"), 1, result.stdout)


if __name__ == "__main__":
    unittest.main()
