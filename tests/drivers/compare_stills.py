#!/usr/bin/python3
"""Whether two stills of one frame, rendered by two GL drivers, differ only
by rounding: no channel of any pixel further apart than --max-level levels,
and the whole frame's PSNR at least --min-psnr dB (so that a level or two
on a few edge pixels passes, while the same small error spread over a
visible part of the frame does not). Prints the figures in one line; ends
with status 0 when the stills match, 1 when they do not, 2 on bad input.

    compare_stills.py [--max-level N] [--min-psnr DB] STILL REFERENCE
"""
import argparse
import math
import sys

import numpy
from PIL import Image


def compare(still, reference):
    """The largest difference of one channel, the pixels that differ at all,
    and the PSNR in dB (inf for equal stills)."""
    a = numpy.asarray(still, dtype=numpy.int16)
    b = numpy.asarray(reference, dtype=numpy.int16)
    difference = numpy.abs(a - b)
    largest = int(difference.max())
    differing = int(numpy.count_nonzero(difference.reshape(-1, difference.shape[-1]).max(axis=1)))
    mean_square = float(numpy.mean(difference.astype(numpy.float64) ** 2))
    psnr = math.inf if mean_square == 0 else 10 * math.log10(255 ** 2 / mean_square)
    return largest, differing, psnr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--max-level", type=int, default=2)
    parser.add_argument("--min-psnr", type=float, default=60.0)
    parser.add_argument("still")
    parser.add_argument("reference")
    args = parser.parse_args()

    try:
        still = Image.open(args.still)
        reference = Image.open(args.reference)
        still.load()
        reference.load()
    except OSError as error:
        print(f"compare_stills: {error}", file=sys.stderr)
        return 2
    if still.size != reference.size or still.mode != reference.mode:
        print(f"compare_stills: {args.still} is {still.size[0]}x{still.size[1]} {still.mode}, "
              f"{args.reference} {reference.size[0]}x{reference.size[1]} {reference.mode}", file=sys.stderr)
        return 1

    largest, differing, psnr = compare(still.convert("RGBA"), reference.convert("RGBA"))
    matches = largest <= args.max_level and psnr >= args.min_psnr
    print(f"{'match' if matches else 'DIFFER'}: largest difference {largest}/255, "
          f"{differing} of {still.size[0] * still.size[1]} pixels differ, PSNR {psnr:.1f} dB "
          f"(allowed: {args.max_level}/255, {args.min_psnr:g} dB)")
    return 0 if matches else 1


if __name__ == "__main__":
    sys.exit(main())
