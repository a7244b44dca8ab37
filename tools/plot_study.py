#!/usr/bin/env python3
"""Plots the JSON output of heapbench-study (--benchmark_format=json).

Draws one PNG: per distribution, a panel of time per element against n (log
scale) for every method, and a panel of comparisons and exchanges per element
of heapbench's own methods. Where the study ran with repetitions, the median
is plotted.
"""

import argparse
import json
import math
import statistics
import sys

from plotting import pyplot, save

METHODS = ("bottom_up", "top_down", "drain", "std_make_heap", "std_push_heap", "std_pop_heap")
DISTRIBUTIONS = ("rand15", "rand31", "ascending", "descending", "equal", "four")
COUNTED = ("bottom_up", "top_down", "drain")
STYLE = {"bottom_up": ("C0", "-"), "top_down": ("C1", "-"), "drain": ("C2", "-"),
         "std_make_heap": ("C0", ":"), "std_push_heap": ("C1", ":"), "std_pop_heap": ("C2", ":")}
TIME_UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


class StudyError(Exception):
    """The input is not heapbench-study's JSON output."""


def load(text):
    """Reads study JSON; returns {(method, distribution): {n: record}} of medians.

    A record holds ns (time per element), and comparisons and exchanges per
    element where the study counted them.
    """
    try:
        document = json.loads(text)
    except json.JSONDecodeError as error:
        raise StudyError("not JSON: %s (line %d, column %d)" % (error.msg, error.lineno, error.colno))
    if not isinstance(document, dict) or not isinstance(document.get("benchmarks"), list):
        raise StudyError("no \"benchmarks\" list: not Google Benchmark's JSON output")
    samples = {}
    for index, entry in enumerate(document["benchmarks"]):
        if not isinstance(entry, dict):
            raise StudyError("benchmark %d is not an object" % index)
        if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
            continue  # aggregates are recomputed below; failed runs carry no time
        name = entry.get("run_name", entry.get("name"))
        parts = name.split("/") if isinstance(name, str) else []
        if len(parts) != 3 or parts[0] not in METHODS or parts[1] not in DISTRIBUTIONS \
                or not parts[2].isdigit():
            raise StudyError("benchmark %d: %r is not named <method>/<distribution>/<n>" % (index, name))
        method, distribution, n = parts[0], parts[1], int(parts[2])
        try:
            time_ns = float(entry["cpu_time"]) * TIME_UNITS[entry.get("time_unit", "ns")]
            iterations = int(entry["iterations"])
        except (KeyError, TypeError, ValueError):
            raise StudyError("benchmark %d (%s): no usable cpu_time, time_unit or iterations"
                             % (index, name))
        if n <= 0 or iterations <= 0 or not math.isfinite(time_ns):
            raise StudyError("benchmark %d (%s): impossible figures" % (index, name))
        sample = {"ns": time_ns / n}
        for counter in ("comparisons", "exchanges"):
            value = entry.get(counter + "_per_element")
            if value is not None:
                sample[counter] = float(value)
        samples.setdefault((method, distribution), {}).setdefault(n, []).append(sample)
    if not samples:
        raise StudyError("no benchmark runs in the input")

    medians = {}
    for key, by_size in samples.items():
        for n, runs in by_size.items():
            record = {"ns": statistics.median(r["ns"] for r in runs)}
            for counter in ("comparisons", "exchanges"):
                if all(counter in r for r in runs):
                    record[counter] = runs[0][counter]  # counts do not vary between runs
            medians.setdefault(key, {})[n] = record
    return medians


def load_file(path):
    """load() of the file at path, or of standard input for "-"."""
    if path == "-":
        return load(sys.stdin.read())
    with open(path, encoding="utf-8") as source:
        return load(source.read())


def plot(medians, path):
    """Draws the figure described above into path."""
    plt = pyplot()
    distributions = [d for d in DISTRIBUTIONS if any(key[1] == d for key in medians)]
    columns = 3
    rows = math.ceil((len(distributions) * 2) / columns)
    figure, axes = plt.subplots(rows, columns, figsize=(5 * columns, 3.8 * rows), squeeze=False)
    panels = iter(axes.flat)
    for distribution in distributions:
        times = next(panels)
        for method in METHODS:
            by_size = medians.get((method, distribution))
            if not by_size:
                continue
            sizes = sorted(by_size)
            colour, line = STYLE[method]
            times.plot(sizes, [by_size[n]["ns"] for n in sizes], color=colour, linestyle=line,
                       marker=".", label=method)
        times.set(title="time per element, %s" % distribution, xlabel="n",
                  ylabel="ns per element")
        times.set_xscale("log", base=2)
        times.set_yscale("log")
        times.legend(fontsize="small")
        times.grid(alpha=0.3)

        counts = next(panels)
        for method in COUNTED:
            by_size = medians.get((method, distribution), {})
            sizes = [n for n in sorted(by_size) if "comparisons" in by_size[n]]
            colour, _ = STYLE[method]
            for counter, line in (("comparisons", "-"), ("exchanges", "--")):
                counts.plot(sizes, [by_size[n][counter] for n in sizes], color=colour, linestyle=line,
                            marker=".", label="%s %s" % (method, counter))
        counts.set(title="operations per element, %s" % distribution, xlabel="n",
                   ylabel="per element")
        counts.set_xscale("log", base=2)
        counts.legend(fontsize="small")
        counts.grid(alpha=0.3)
    for unused in panels:
        unused.set_visible(False)
    save(figure, path, dpi=90)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", help="heapbench-study's JSON output, or - for standard input")
    parser.add_argument("png", help="the PNG file to write")
    args = parser.parse_args(argv)
    name = "<stdin>" if args.json == "-" else args.json
    try:
        medians = load_file(args.json)
    except OSError as error:
        sys.stderr.write("%s: cannot read: %s\n" % (name, error.strerror))
        return 2
    except (StudyError, UnicodeDecodeError) as error:
        sys.stderr.write("%s: %s\n" % (name, error))
        return 1
    plot(medians, args.png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
