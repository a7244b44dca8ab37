#!/usr/bin/env python3
"""Compares two saved heapbench logs (two machines, Linux against the Windows
build, before and after a change).

For each build method, and for the ratio of the two builds' times within each
trial, prints both runs' trials and medians, the ratio of the medians (B / A),
the p-value of a two-sided Mann-Whitney U test on the trials and a verdict.
With --plot FILE.png it also draws both runs' distributions on shared axes.

Problems in either log are reported on standard error as summarize_run.py
reports them and make the exit status 1; the comparison still covers
everything that could be read.
"""

import argparse
import math
import statistics
import sys

from inputs import BAD_INPUT, open_text, report_failure
from plotting import pyplot, save
from summarize_run import METHODS, TRIALS, parse

# The chance, accepted, of calling two runs of the same machine different.
ALPHA = 0.05
# Fewer trials than this in either run make the test too weak to trust; the
# same bound as Google Benchmark's compare.py uses for its repetitions.
MIN_TRIALS = 9
RATIO = "top-down / bottom-Up"
# What B does when it differs from A: for times, and for the ratio.
DIRECTIONS = {"ms": ("faster", "slower"), "ratio": ("lower", "higher")}


def mann_whitney_u():
    """SciPy's Mann-Whitney U test; exits with advice if SciPy is missing."""
    try:
        from scipy.stats import mannwhitneyu
    except ImportError:
        sys.exit("comparing needs SciPy for %s (on Debian: apt-get install python3-scipy,"
                 " then use /usr/bin/python3)" % sys.executable)
    return mannwhitneyu


def trial_ratios(run):
    """Top-down time over bottom-up time of every trial with both times."""
    pairs = zip(run.times[METHODS[0]], run.times[METHODS[1]])
    return [top / bottom for bottom, top in pairs if bottom > 0]


def measures(run):
    """(name, kind, values) of each quantity compared: both methods' times, the ratio."""
    return [(method, "ms", run.times[method]) for method in METHODS] + \
        [(RATIO, "ratio", trial_ratios(run))]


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


def describe(label, name, run):
    """One line saying what a run is."""
    trials = min(len(run.times[m]) for m in METHODS)
    failed = sum(run.failures.values())
    size = "" if run.examples is None else ", %d elements per heap" % run.examples
    return "%s: %s%s, %d trials, %d failed builds\n" % (label, name, size, trials, failed)


def report(runs, names, test, out):
    """Writes the comparison of runs (A, B) to out, with test being mann_whitney_u()."""
    for label, name, run in zip("AB", names, runs):
        out.write(describe(label, name, run))
    out.write("%-21s %8s %8s %10s %10s %7s %9s  %s\n"
              % ("measure", "trials A", "trials B", "median A", "median B", "B / A", "p-value", "verdict"))
    for (name, kind, a), (_, _, b) in zip(measures(runs[0]), measures(runs[1])):
        median_a, median_b, ratio, p, verdict = compare(a, b, kind, test)
        label = name + (" ms" if kind == "ms" else "")
        out.write("%-21s %8d %8d %10.4g %10.4g %7.3f %9.2g  %s\n"
                  % (label, len(a), len(b), median_a, median_b, ratio, p, verdict))


def plot(runs, names, path):
    """Draws both runs' distributions of each measure, on shared bins, into path."""
    plt = pyplot()
    both = list(zip(measures(runs[0]), measures(runs[1])))
    figure, axes = plt.subplots(1, len(both), figsize=(5 * len(both), 4.2))
    for column, ((name, kind, a), (_, _, b)) in zip(axes, both):
        everything = a + b
        low, high = (min(everything), max(everything)) if everything else (0.0, 1.0)
        # The same bins for both runs, so that their bars compare.
        bins = [low + (high - low) * i / 40 for i in range(41)] if high > low else 10
        for label, run_name, values in zip("AB", names, (a, b)):
            column.hist(values, bins=bins, alpha=0.6, label="%s: %s" % (label, run_name))
        column.set(title=name, xlabel="ms" if kind == "ms" else "ratio", ylabel="trials")
        column.legend(fontsize="small")
        column.grid(alpha=0.3)
    save(figure, path, dpi=100)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("a", metavar="A.log", help="a saved standard error log of heapbench")
    parser.add_argument("b", metavar="B.log", help="another, compared with the first")
    parser.add_argument("--plot", metavar="FILE.png", help="also draw both distributions into this PNG file")
    parser.add_argument("--trials", type=int, default=TRIALS,
                        help="trials in a complete run (default %(default)s)")
    args = parser.parse_args(argv)
    test = mann_whitney_u()

    names = (args.a, args.b)
    runs = []
    for name in names:
        try:
            with open_text(name, errors="replace", newline="") as log:
                runs.append(parse(log, args.trials))
        except OSError as error:
            return report_failure(name, error)
    report(runs, names, test, sys.stdout)
    if args.plot:
        plot(runs, names, args.plot)
    for name, run in zip(names, runs):
        for number, message in run.problems:
            sys.stderr.write("%s:%d: %s\n" % (name, number, message))
    return BAD_INPUT if any(run.problems for run in runs) else 0


if __name__ == "__main__":
    sys.exit(main())
