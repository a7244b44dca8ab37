#!/usr/bin/env python3
"""Prints how heapbench's methods compare with the standard library's, from
heapbench-study's JSON output: for each distribution and size measured, the
median time of each engineered method over the standard library's method the
study sets it against (bottom_up over std_make_heap, top_down over
std_push_heap, drain over std_pop_heap, ...), as its output says. A ratio
below 1 means heapbench's method is faster.

Given the output of several study builds, each on its own standard library
(say libstdc++.json and libc++.json), it prints one line per method,
distribution and size with the ratio in each build, side by side, and then,
per method and build, the worst ratio and how many cells are not below 1.
Each build is named after its file, less the .json, with as many of the
folders above it as tell it from the others; with --parts the files are
the parts of one build's run instead (say one process per type), read as
one. --grid keeps the sizes 2^10,
2^12, ..., 2^22 and 66666 only. Where the study measured element types
besides double, each type's ratios follow double's, each line naming its type.
"""

import argparse
import pathlib
import sys

import inputs
from inputs import STUDY_ERRORS, check_standard_output, command, load_study_file, merged_study, nothing_to_compare, \
    report_failure
import study_names
from study_methods import methods_of

# The sizes --grid keeps: every second power of two from 2^10, where the
# heaps leave the first-level cache, to 2^22, far beyond the last, and the
# benchmark's own size.
GRID_SIZES = tuple(2 ** e for e in range(10, 23, 2)) + (66666,)


def pairs_of(*builds):
    """(engineered method, its standard library counterpart) of every build's
    medians, in the order of the first that has each."""
    pairs = []
    for medians in builds:
        pairs += [pair for pair in methods_of(medians).counterparts if pair not in pairs]
    return pairs


def ratios(medians, pairs=None):
    """Rows of (distribution, n, [ratio or None per pair]) for every size
    measured, the pairs being those of the study's output by default."""
    return inputs.ratios(medians, pairs_of(medians) if pairs is None else pairs)


def types_of(*builds):
    """The element types of every build's Study, in the order of the first
    that lists them."""
    return study_names.in_order({t for study in builds for t in study}, builds[0].types)


def type_rows(study, sizes=None):
    """Rows of (type, distribution, n, [ratio or None per pair]) of a Study,
    type by type (only those of the given sizes, if any)."""
    pairs = pairs_of(study)
    return [(type_name, d, n, row) for type_name in study for d, n, row in ratios(study[type_name], pairs)
            if sizes is None or n in sizes]


def side_by_side(builds, sizes=None):
    """Rows of (method, distribution, n, [ratio or None per build]) from the
    Study of each build, for every cell with a ratio in any build (only those
    of the given sizes, if any), type by type and then method by method in
    the order of pairs_of(*builds); a method of a type other than double is
    named as its benchmarks are (study_names.label)."""
    pairs = pairs_of(*builds)
    rows = []
    for type_name in types_of(*builds):
        by_build = [{(d, n): row for d, n, row in ratios(study.get(type_name, {}), pairs)} for study in builds]
        cells = sorted({cell for table in by_build for cell in table if sizes is None or cell[1] in sizes})
        for index, (ours, _) in enumerate(pairs):
            for distribution, n in cells:
                values = [table.get((distribution, n), [None] * len(pairs))[index] for table in by_build]
                if any(v is not None for v in values):
                    rows.append((study_names.label(type_name, ours), distribution, n, values))
    return rows


def worst(rows, build):
    """{method: (ratio, distribution, n, cells not below 1, cells)} for one
    build's column of side_by_side rows; methods without a ratio are left out."""
    summary = {}
    for method, distribution, n, values in rows:
        ratio = values[build]
        if ratio is None:
            continue
        top, d, size, behind, cells = summary.get(method, (ratio, distribution, n, 0, 0))
        if ratio > top:
            top, d, size = ratio, distribution, n
        summary[method] = (top, d, size, behind + (ratio >= 1), cells + 1)
    return summary


def build_names(paths):
    """Each build's name in the table: its file's name less .json, after the
    fewest folders above it that tell it from every other build's (all of the
    path where none do)."""
    parts = []
    for path in paths:
        *folders, name = pathlib.PurePath(path).parts or (path,)
        parts.append(folders + [name[:-len(".json")] if name.endswith(".json") else name])

    def last(words, count):
        return "/".join(words[-count:])

    names = []
    for index, words in enumerate(parts):
        others = parts[:index] + parts[index + 1:]
        count = next((c for c in range(1, len(words) + 1) if all(last(words, c) != last(o, c) for o in others)),
                     len(words))
        names.append(last(words, count))
    return names


def print_one(study, sizes):
    # The type column only where the study measured types besides double.
    width = max([len("type")] + [len(t) for t in study]) if study.shows_types() else None
    lead = "" if width is None else "%-*s " % (width, "type")
    print(lead + "%-11s %9s" % ("input", "n") + "".join(" %24s" % ("%s/%s" % p) for p in pairs_of(study)))
    for type_name, distribution, n, row in type_rows(study, sizes):
        cells = "".join(" %24s" % ("-" if r is None else "%.3f" % r) for r in row)
        lead = "" if width is None else "%-*s " % (width, type_name)
        print(lead + "%-11s %9d%s" % (distribution, n, cells))


def print_side_by_side(names, builds, sizes):
    rows = side_by_side(builds, sizes)
    width = max(12, *(len(name) + 3 for name in names))
    # Methods of other types are named longer: their column widens to them.
    shown = study_names.shown(types_of(*builds))
    left = max([10] + [len(row[0]) for row in rows]) if shown else 10
    print("%-*s %-11s %9s" % (left, "method", "input", "n") + "".join(" %*s" % (width, name) for name in names))
    for method, distribution, n, values in rows:
        cells = "".join(" %*s" % (width, "-" if r is None else "%.3f" % r) for r in values)
        print("%-*s %-11s %9d%s" % (left, method, distribution, n, cells))
    print()
    print("worst ratio per method, and cells not below 1:")
    methods = list(dict.fromkeys(row[0] for row in rows))
    for build, name in enumerate(names):
        summary = worst(rows, build)
        for ours in methods:
            if ours in summary:
                top, distribution, n, behind, cells = summary[ours]
                print("  %-*s %-*s %.3f (%s, %d); %d of %d" % (width - 3, name, left, ours, top, distribution, n,
                                                                behind, cells))


@command
def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", nargs="+", help="heapbench-study's JSON output, or - for standard input")
    parser.add_argument("--grid", action="store_true", help="only the sizes 2^10, 2^12, ..., 2^22 and 66666")
    parser.add_argument("--parts", action="store_true",
                        help="the files are the parts of one build's run, read as one")
    args = parser.parse_args(argv)
    sizes = GRID_SIZES if args.grid else None
    check_standard_output(args.json)
    builds = []
    for index, path in enumerate(args.json):
        try:
            study = load_study_file(path)
            if args.parts and builds:
                study = merged_study([builds.pop(), study])
            builds.append(study)
            if args.parts and index + 1 < len(args.json):
                continue  # what the whole build compares is checked once it is read
            rows = [row[1:] for row in type_rows(builds[-1], sizes)]
            error = nothing_to_compare(rows, pairs_of(builds[-1]))
            if error:
                raise error
        except STUDY_ERRORS as error:
            return report_failure(path, error)
    if len(builds) == 1:
        print_one(builds[0], sizes)
    else:
        print_side_by_side(build_names(args.json), builds, sizes)
    return 0


if __name__ == "__main__":
    sys.exit(main())
