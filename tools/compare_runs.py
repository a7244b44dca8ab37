#!/usr/bin/env python3
"""Compares two saved heapbench logs (two machines, Linux against the Windows
build, before and after a change), each of one run or of several.

For each build method, and for the ratio of the two builds' times within each
trial, prints both logs' trials and medians, the ratio of the medians (B / A),
the p-value of a two-sided Mann-Whitney U test on the trials and a verdict.
With --plot FILE.png it also draws both logs' distributions on shared axes.

Problems in either log are reported on standard error as summarize_run.py
reports them and make the exit status 1, and failed builds 5; the comparison
still covers everything that could be read.
"""

import argparse
import math
import statistics
import sys

from inputs import LOG_ERRORS, METHODS, TRIALS, MissingModule, command, read_log_file, report_failure, report_log, worst
from plotting import check_outputs, pyplot, save, shared_bins
from summarize_run import number, runs, trial_count

# The chance, accepted, of calling two runs of the same machine different.
ALPHA = 0.05
# Fewer trials than this in either run make the test too weak to trust; the
# same bound as Google Benchmark's compare.py uses for its repetitions.
MIN_TRIALS = 9
RATIO = "top-down / bottom-Up"
# What B does when it differs from A: for times, and for the ratio.
DIRECTIONS = {"ms": ("faster", "slower"), "ratio": ("lower", "higher")}


def mann_whitney_u():
    """SciPy's Mann-Whitney U test; raises MissingModule if there is no SciPy."""
    try:
        from scipy.stats import mannwhitneyu
    except ImportError:
        raise MissingModule("SciPy", "python3-scipy") from None
    return mannwhitneyu


def trial_ratios(log):
    """Top-down time over bottom-up time of every trial with both times, but
    those where the bottom-up build took no time that the clock could see."""
    return [top / bottom for bottom, top in log.pairs if bottom > 0]


def measures(log):
    """(name, kind, values) of each quantity compared: both methods' times, the ratio."""
    return [(method, "ms", log.times[method]) for method in METHODS] + \
        [(RATIO, "ratio", trial_ratios(log))]


def compare(a, b, kind, test):
    """(median A, median B, B / A, p-value, verdict) of two samples of a kind in
    DIRECTIONS, with test being mann_whitney_u().

    Figures that cannot be had are NaN.
    """
    if not a or not b:
        return math.nan, math.nan, math.nan, math.nan, "no trials"
    median_a, median_b = statistics.median(a), statistics.median(b)
    ratio = median_b / median_a if median_a > 0 else math.nan
    p = float(test(a, b, alternative="two-sided").pvalue)
    if min(len(a), len(b)) < MIN_TRIALS:
        verdict = "too few trials"
    elif not p < ALPHA:
        verdict = "no difference shown"
    elif median_b == median_a:
        verdict = "differ, same median"
    else:
        verdict = "B " + DIRECTIONS[kind][median_b > median_a]
    return median_a, median_b, ratio, p, verdict


def describe(label, name, log):
    """One line saying what a log is."""
    failed = sum(log.failures.values())
    return "%s: %s, %s, %d trials, %d failed builds\n" % (label, name, runs(log), len(log.pairs), failed)


def report(logs, names, test, out):
    """Writes the comparison of logs (A, B) to out, with test being mann_whitney_u()."""
    for label, name, log in zip("AB", names, logs):
        out.write(describe(label, name, log))
    out.write("%-21s %8s %8s %10s %10s %7s %9s  %s\n"
              % ("measure", "trials A", "trials B", "median A", "median B", "B / A", "p-value", "verdict"))
    for (name, kind, a), (_, _, b) in zip(measures(logs[0]), measures(logs[1])):
        median_a, median_b, ratio, p, verdict = compare(a, b, kind, test)
        label = name + (" ms" if kind == "ms" else "")
        out.write("%-21s %8d %8d %10s %10s %7s %9s  %s\n"
                  % (label, len(a), len(b), number(median_a, "%.4g"), number(median_b, "%.4g"),
                     number(ratio, "%.3f"), number(p, "%.2g"), verdict))


def draw(logs, names):
    """A figure of both logs' distributions of each measure, on shared bins."""
    plt = pyplot()
    both = list(zip(measures(logs[0]), measures(logs[1])))
    figure, axes = plt.subplots(1, len(both), figsize=(5 * len(both), 4.2))
    for column, ((name, kind, a), (_, _, b)) in zip(axes, both):
        bins = shared_bins(a + b)
        for label, run_name, values in zip("AB", names, (a, b)):
            column.hist(values, bins=bins, alpha=0.6, label="%s: %s" % (label, run_name))
        column.set(title=name, xlabel="ms" if kind == "ms" else "ratio", ylabel="trials")
        column.legend(fontsize="small")
        column.grid(alpha=0.3)
    figure.tight_layout()
    return figure


def plot(logs, names, path):
    """Draws both logs' distributions of each measure, on shared bins, into path."""
    save(draw(logs, names), path, dpi=100)


@command
def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("a", metavar="A.log", help="a saved standard error log of heapbench")
    parser.add_argument("b", metavar="B.log", help="another, compared with the first")
    parser.add_argument("--plot", metavar="FILE.png", help="also draw both distributions into this PNG file")
    parser.add_argument("--trials", type=trial_count, default=TRIALS,
                        help="trials in a whole run (default %(default)s)")
    args = parser.parse_args(argv)
    names = (args.a, args.b)
    check_outputs(names, args.plot)
    test = mann_whitney_u()

    logs = []
    for name in names:
        try:
            logs.append(read_log_file(name, args.trials))
        except LOG_ERRORS as error:
            return report_failure(name, error)
    report(logs, names, test, sys.stdout)
    sys.stdout.flush()
    status = worst([report_log(name, log) for name, log in zip(names, logs)])
    if args.plot:
        plot(logs, names, args.plot)
    return status


if __name__ == "__main__":
    sys.exit(main())
