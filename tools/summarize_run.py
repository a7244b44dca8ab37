#!/usr/bin/env python3
"""Summarizes a saved heapbench log (heapbench 2> run.log).

Prints, per build method, the number of trials, the minimum, median, mean and
maximum time and the standard deviation in milliseconds, the number of
"build failed!" lines, and the ratio of the two medians. With --plot FILE.png
it also draws both methods' times per trial and their histograms.

A line it does not know, or a run that ends early, is reported on standard
error with its line number and makes the exit status 1; the summary still
covers everything that could be read.
"""

import argparse
import math
import re
import statistics
import sys

from inputs import BAD_INPUT, display_name, open_text, report_failure
from plotting import pyplot, save

HEADER = re.compile(r"testing two building method of heapsort, #example =(\d+)")
TIMING = re.compile(r"(bottom-Up|top-down) building: (\S+)ms")
FAILED = "build failed!"
METHODS = ("bottom-Up", "top-down")
TRIALS = 115  # trials in a complete run


class Run:
    """What a log holds: the times of each method, its failures, its problems."""

    def __init__(self):
        self.examples = None
        self.times = {m: [] for m in METHODS}
        self.failures = {m: 0 for m in METHODS}
        self.problems = []  # (line number, message)

    def problem(self, number, message):
        self.problems.append((number, message))


def parse(lines, expected_trials=TRIALS):
    """Reads the lines of a log; returns a Run, problems included."""
    run = Run()
    last_method = None
    number = 0
    cut = False
    for number, raw in enumerate(lines, start=1):
        line = raw.rstrip("\r\n")
        if not raw.endswith("\n"):
            cut = True
            break
        if number == 1:
            header = HEADER.fullmatch(line)
            if header:
                run.examples = int(header.group(1))
                continue
            run.problem(1, "expected the header line, found %r" % line)
        timing = TIMING.fullmatch(line)
        if timing:
            method, text = timing.groups()
            expected = METHODS[0] if last_method in (None, METHODS[1]) else METHODS[1]
            if method != expected:
                run.problem(number, "expected a %s timing line, found %r" % (expected, line))
            try:
                value = float(text)
            except ValueError:
                value = math.nan
            if math.isfinite(value) and value >= 0:
                run.times[method].append(value)
                last_method = method
            else:
                run.problem(number, "not a time in milliseconds: %r" % text)
        elif line == FAILED and last_method is not None:
            run.failures[last_method] += 1
        else:
            run.problem(number, "unrecognised line: %r" % line)
    trials = min(len(run.times[m]) for m in METHODS)
    if cut:
        run.problem(number, "the log ends in the middle of this line, after %d of %d trials: %r"
                    % (trials, expected_trials, line))
    elif trials < expected_trials:
        run.problem(number + 1, "the run ends after %d of %d trials" % (trials, expected_trials))
    return run


def describe(values):
    """Trials, min, median, mean, max and standard deviation of values."""
    if not values:
        return (0,) + (math.nan,) * 5
    spread = statistics.stdev(values) if len(values) > 1 else 0.0
    return (len(values), min(values), statistics.median(values), statistics.fmean(values),
            max(values), spread)


def report(run, out):
    """Writes the summary table of run to out."""
    if run.examples is not None:
        out.write("heapbench run, %d elements per heap\n" % run.examples)
    out.write("%-10s %6s %10s %10s %10s %10s %10s %7s\n"
              % ("method", "trials", "min ms", "median ms", "mean ms", "max ms", "stdev ms", "failed"))
    for method in METHODS:
        trials, low, median, mean, high, spread = describe(run.times[method])
        out.write("%-10s %6d %10.4g %10.4g %10.4g %10.4g %10.4g %7d\n"
                  % (method, trials, low, median, mean, high, spread, run.failures[method]))
    medians = [describe(run.times[m])[2] for m in METHODS]
    if all(math.isfinite(m) for m in medians) and medians[0] > 0:
        out.write("median top-down / median bottom-Up: %.3f\n" % (medians[1] / medians[0]))


def plot(run, path):
    """Draws both methods' times per trial and their histograms into path."""
    plt = pyplot()
    figure, (per_trial, histogram) = plt.subplots(1, 2, figsize=(11, 4.2))
    everything = run.times[METHODS[0]] + run.times[METHODS[1]]
    low, high = (min(everything), max(everything)) if everything else (0.0, 1.0)
    # The same bins for both methods, so that their bars compare.
    bins = [low + (high - low) * i / 40 for i in range(41)] if high > low else 10
    for method in METHODS:
        times = run.times[method]
        per_trial.plot(range(1, len(times) + 1), times, marker=".", linewidth=0.8, label=method)
        histogram.hist(times, bins=bins, alpha=0.6, label=method)
    per_trial.set(title="Build time per trial", xlabel="trial", ylabel="ms")
    histogram.set(title="Distribution of build times", xlabel="ms", ylabel="trials")
    for axes in (per_trial, histogram):
        axes.legend()
        axes.grid(alpha=0.3)
    save(figure, path, dpi=100)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("log", help="a saved standard error log of heapbench, or - for standard input")
    parser.add_argument("--plot", metavar="FILE.png", help="also draw the times into this PNG file")
    parser.add_argument("--trials", type=int, default=TRIALS,
                        help="trials in a complete run (default %(default)s)")
    args = parser.parse_args(argv)

    try:
        with open_text(args.log, errors="replace", newline="") as log:
            run = parse(log, args.trials)
    except OSError as error:
        return report_failure(args.log, error)
    report(run, sys.stdout)
    if args.plot:
        plot(run, args.plot)
    for number, message in run.problems:
        sys.stderr.write("%s:%d: %s\n" % (display_name(args.log), number, message))
    return BAD_INPUT if run.problems else 0


if __name__ == "__main__":
    sys.exit(main())
