#!/usr/bin/env python3
"""Prints which method to use for which data, from heapbench-study's JSON
output: for each element type and size measured on one input (rand31 unless
--input says), the fastest build and the fastest drain, each with its median
time over that of the standard library's method of the job (std_make_heap,
std_pop_heap): below 1, the fastest is that much faster. A fastest method
that is not an engineered one says its family, and how many times as long
the fastest engineered method takes; methods equally fast (the same median
time) are all named, joined by "=". A cell of "-" is a job that no method
did at that size, and "no std_make_heap" a study that did not run it there.

Which methods build and which drain, and their families, are taken from the
study's output (see tools/study_methods.py).
"""

import argparse
import sys

from inputs import STUDY_ERRORS, StudyError, check_standard_output, command, load_study_file, merged_study, \
    report_failure
from study_methods import JOBS, methods_of

DEFAULT_INPUT = "rand31"


def fastest(times):
    """The methods of {method: ns} whose time is the least, in the order
    given; several where they tie, that is where their medians are equal."""
    least = min(times.values())
    return [m for m, t in times.items() if t == least]


def cells(medians, distribution, n):
    """{job: (fastest methods, ns of the fastest, ns of the job's standard
    method or None, (best engineered method, ns) or None)} of one type's
    medians on distribution at n, for each job of JOBS that any method ran."""
    kinds = methods_of(medians)
    measured = [m for m in kinds.in_order(m for m, d in medians if d == distribution)
                if n in medians[(m, distribution)]]
    found = {}
    for job, standard in JOBS:
        times = {m: medians[(m, distribution)][n]["ns"] for m in measured if kinds.job(m) == job}
        if not times:
            continue
        best = fastest(times)
        engineered = {m: t for m, t in times.items() if kinds.family(m) == "engineered"}
        nearest = None
        if engineered and not any(kinds.family(m) == "engineered" for m in best):
            nearest = min(engineered.items(), key=lambda item: item[1])
        found[job] = (best, times[best[0]], times.get(standard), nearest)
    return found


def rows(study, distribution):
    """Rows of (type, n, {job: cells()}) of a Study, type by type in the
    study's order, then by size, where any method ran on distribution."""
    found = []
    for type_name, medians in study.items():
        for n in sorted({n for (_, d), by_size in medians.items() if d == distribution for n in by_size}):
            found.append((type_name, n, cells(medians, distribution, n)))
    return found


def ratio(over, under):
    """over / under as the table prints it."""
    return "%.2f" % (over / under)


def method_cell(job_cells, kinds, quote):
    """What the table says of a job's fastest methods."""
    if job_cells is None:
        return "-"
    best, ns, _, nearest = job_cells
    text = " = ".join(quote(m) for m in best)
    families = [kinds.family(m) for m in best]
    if "engineered" not in families:
        text += " (%s" % ", ".join(dict.fromkeys(f.replace("_", " ") for f in families))
        text += "; best engineered: %s, %s times as long)" % (quote(nearest[0]), ratio(nearest[1], ns)) \
            if nearest else ")"
    return text


def ratio_cell(job_cells, standard):
    """The fastest's time over the job's standard method's, or why there is none."""
    if job_cells is None:
        return "-"
    _, ns, standard_ns, _ = job_cells
    return "no %s" % standard if standard_ns is None else ratio(ns, standard_ns)


def headings():
    """The table's headings: the type, n, then each job's method and ratio."""
    return ["type", "n"] + [h for job, standard in JOBS for h in ("fastest %s" % job, "vs %s" % standard)]


def table_cells(study, found, quote):
    """The cells of each row of found, as text."""
    kinds = study.methods
    return [[type_name, str(n)] + [cell for job, standard in JOBS for cell in
                                   (method_cell(jobs.get(job), kinds, quote), ratio_cell(jobs.get(job), standard))]
            for type_name, n, jobs in found]


def table(study, found, out):
    """Writes found as a plain table, its columns two spaces apart."""
    lines = [headings()] + table_cells(study, found, lambda m: m)
    widths = [max(len(line[c]) for line in lines) for c in range(len(lines[0]))]
    for line in lines:
        out.write("  ".join(cell.ljust(w) if c != 1 else cell.rjust(w)
                            for c, (cell, w) in enumerate(zip(line, widths))).rstrip() + "\n")


def markdown(study, found, out):
    """Writes found as a Markdown table."""
    out.write("| " + " | ".join(headings()) + " |\n")
    out.write("|---|---:|" + "---|---:|" * len(JOBS) + "\n")
    for line in table_cells(study, found, lambda m: "`%s`" % m):
        out.write("| " + " | ".join(line) + " |\n")


@command
def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", nargs="+",
                        help="heapbench-study's JSON output, or - for standard input; several are the parts of one"
                             " build's run, say one process per type")
    parser.add_argument("--input", default=DEFAULT_INPUT, metavar="INPUT",
                        help="the input the times are of, in the study's spelling (default %s)" % DEFAULT_INPUT)
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = parser.parse_args(argv)
    check_standard_output(args.json)
    study = None
    for path in args.json:
        try:
            part = load_study_file(path)
            study = merged_study([study, part]) if study else part
        except STUDY_ERRORS as error:
            return report_failure(path, error)
    found = rows(study, args.input)
    if not any(jobs for _, _, jobs in found):
        measured = sorted({d for medians in study.values() for _, d in medians})
        where = args.json[0] if len(args.json) == 1 else "the inputs"
        return report_failure(where, StudyError("no build or drain ran on %s (it holds %s)"
                                                % (args.input, ", ".join(measured))))
    (markdown if args.markdown else table)(study, found, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
