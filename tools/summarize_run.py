#!/usr/bin/env python3
"""Summarizes a saved heapbench log (heapbench 2> run.log), of one run or of
several runs one after the other (heapbench 2>> run.log).

Prints the number of runs and, over all their trials, per build method the
number of trials, the minimum, median, mean and maximum time and the standard
deviation in milliseconds, the number of "build failed!" lines, and the ratio
of the two medians. With --plot FILE.png
it also draws both methods' times per trial and their histograms.

A line it does not know, or a run that ends early or goes on beyond its
trials, is reported on standard error with its line number and makes the exit
status 1; the summary still covers everything that could be read. A build
that failed makes it 5.
"""

import argparse
import math
import re
import statistics
import sys

from inputs import LOG_ERRORS, METHODS, TRIALS, command, read_log_file, report_failure, report_log
from plotting import check_outputs, pyplot, save, shared_bins


def trial_count(text):
    """A number of trials of at least 1, in digits 0 to 9, for argparse."""
    if not re.fullmatch(r"[0-9]+", text) or int(text) < 1:
        raise argparse.ArgumentTypeError("%r is not a number of trials" % text)
    return int(text)


def number(value, form):
    """value in the %-format form, or "-" where it is not a number (NaN)."""
    return "-" if math.isnan(value) else form % value


def describe(values):
    """Trials, min, median, mean, max and standard deviation of values."""
    if not values:
        return (0,) + (math.nan,) * 5
    spread = statistics.stdev(values) if len(values) > 1 else 0.0
    return (len(values), min(values), statistics.median(values), statistics.fmean(values),
            max(values), spread)


def runs(log):
    """What a log is, in words: its runs and their elements per heap."""
    size = "" if log.examples is None else ", %d elements per heap" % log.examples
    return "%d run%s%s" % (log.runs, "" if log.runs == 1 else "s", size)


def report(log, out):
    """Writes the summary table of a Log to out."""
    out.write("heapbench log, %s\n" % runs(log))
    out.write("%-10s %6s %10s %10s %10s %10s %10s %7s\n"
              % ("method", "trials", "min ms", "median ms", "mean ms", "max ms", "stdev ms", "failed"))
    for method in METHODS:
        trials, *figures = describe(log.times[method])
        out.write("%-10s %6d %s %7d\n" % (method, trials, " ".join("%10s" % number(f, "%.4g") for f in figures),
                                          log.failures[method]))
    medians = [describe(log.times[m])[2] for m in METHODS]
    # No ratio where a method has no trials, or bottom-up builds took no time the clock saw.
    ratio = medians[1] / medians[0] if all(math.isfinite(m) for m in medians) and medians[0] > 0 else math.nan
    out.write("median top-down / median bottom-Up: %s\n" % number(ratio, "%.3f"))


def draw(log):
    """A figure of both methods' times per trial and their histograms."""
    plt = pyplot()
    figure, (per_trial, histogram) = plt.subplots(1, 2, figsize=(11, 4.2))
    bins = shared_bins(log.times[METHODS[0]] + log.times[METHODS[1]])
    for method in METHODS:
        times = log.times[method]
        per_trial.plot(range(1, len(times) + 1), times, marker=".", linewidth=0.8, label=method)
        histogram.hist(times, bins=bins, alpha=0.6, label=method)
    per_trial.set(title="Build time per trial", xlabel="trial", ylabel="ms")
    histogram.set(title="Distribution of build times", xlabel="ms", ylabel="trials")
    for axes in (per_trial, histogram):
        axes.legend()
        axes.grid(alpha=0.3)
    figure.tight_layout()
    return figure


def plot(log, path):
    """Draws both methods' times per trial and their histograms into path."""
    save(draw(log), path, dpi=100)


@command
def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("log", help="a saved standard error log of heapbench, or - for standard input")
    parser.add_argument("--plot", metavar="FILE.png", help="also draw the times into this PNG file")
    parser.add_argument("--trials", type=trial_count, default=TRIALS,
                        help="trials in a whole run (default %(default)s)")
    args = parser.parse_args(argv)
    check_outputs([args.log], args.plot)

    try:
        log = read_log_file(args.log, args.trials)
    except LOG_ERRORS as error:
        return report_failure(args.log, error)
    report(log, sys.stdout)
    sys.stdout.flush()
    status = report_log(args.log, log)
    if args.plot:
        plot(log, args.plot)
    return status


if __name__ == "__main__":
    sys.exit(main())
