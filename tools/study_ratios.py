#!/usr/bin/env python3
"""Prints how heapbench's methods compare with the standard library's, from
heapbench-study's JSON output: for each distribution and size measured, the
median time of bottom_up over std_make_heap, top_down over std_push_heap and
drain over std_pop_heap. A ratio below 1 means heapbench's method is faster.
"""

import argparse
import sys

from plot_study import StudyError, load_file

PAIRS = (("bottom_up", "std_make_heap"), ("top_down", "std_push_heap"), ("drain", "std_pop_heap"))


def ratios(medians):
    """Rows of (distribution, n, [ratio or None per pair]) for every size measured."""
    rows = []
    keys = sorted({(d, n) for (_, d), by_size in medians.items() for n in by_size})
    for distribution, n in keys:
        row = []
        for ours, theirs in PAIRS:
            a = medians.get((ours, distribution), {}).get(n)
            b = medians.get((theirs, distribution), {}).get(n)
            row.append(a["ns"] / b["ns"] if a and b and b["ns"] > 0 else None)
        rows.append((distribution, n, row))
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", help="heapbench-study's JSON output, or - for standard input")
    args = parser.parse_args(argv)
    try:
        medians = load_file(args.json)
    except OSError as error:
        sys.stderr.write("%s: cannot read: %s\n" % (args.json, error.strerror))
        return 2
    except (StudyError, UnicodeDecodeError) as error:
        sys.stderr.write("%s: %s\n" % (args.json, error))
        return 1
    print("%-11s %9s" % ("data", "n") + "".join(" %24s" % ("%s/%s" % p) for p in PAIRS))
    for distribution, n, row in ratios(medians):
        cells = "".join(" %24s" % ("-" if r is None else "%.3f" % r) for r in row)
        print("%-11s %9d%s" % (distribution, n, cells))
    return 0


if __name__ == "__main__":
    sys.exit(main())
