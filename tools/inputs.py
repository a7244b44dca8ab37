"""What the tools share for reading their input: a file named on the command
line, or standard input for "-"; heapbench-study's JSON output; and how each
kind of failure is reported, with the exit status it gives.
"""

import contextlib
import json
import math
import re
import statistics
import sys

TIME_UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# <method>/<distribution>/<n>, each name in the study's own spelling.
STUDY_NAME = re.compile(r"([a-z0-9_]+)/([a-z0-9_]+)/([0-9]+)")
COUNTERS = ("comparisons", "exchanges", "moves")

# Exit statuses: the input could not be read at all, or is not what the tool
# reads.
CANNOT_READ = 2
BAD_INPUT = 1


class StudyError(Exception):
    """The input is not heapbench-study's JSON output."""


def display_name(path):
    """How messages name the input at path."""
    return "<stdin>" if path == "-" else path


@contextlib.contextmanager
def open_text(path, **options):
    """The text file at path, opened as UTF-8 with options, or standard input
    for "-"."""
    if path == "-":
        yield sys.stdin
    else:
        with open(path, encoding="utf-8", **options) as source:
            yield source


def report_failure(path, error):
    """Writes why the input at path failed to standard error; returns the exit
    status for it: CANNOT_READ for an OSError, BAD_INPUT otherwise."""
    if isinstance(error, OSError):
        sys.stderr.write("%s: cannot read: %s\n" % (display_name(path), error.strerror))
        return CANNOT_READ
    sys.stderr.write("%s: %s\n" % (display_name(path), error))
    return BAD_INPUT


# What load_study_file can raise, each of them for report_failure.
STUDY_ERRORS = (OSError, StudyError, UnicodeDecodeError)


def load_study(text):
    """Reads study JSON; returns {(method, distribution): {n: record}} of medians.

    A record holds ns (time per element), and comparisons, exchanges and moves
    per element where the study counted them. Any method and distribution named in
    the study's spelling is read.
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
        parts = STUDY_NAME.fullmatch(name) if isinstance(name, str) else None
        if not parts:
            raise StudyError("benchmark %d: %r is not named <method>/<distribution>/<n>" % (index, name))
        method, distribution, n = parts.group(1), parts.group(2), int(parts.group(3))
        try:
            time_ns = float(entry["cpu_time"]) * TIME_UNITS[entry.get("time_unit", "ns")]
            iterations = int(entry["iterations"])
        except (KeyError, TypeError, ValueError):
            raise StudyError("benchmark %d (%s): no usable cpu_time, time_unit or iterations"
                             % (index, name))
        if n <= 0 or iterations <= 0 or not math.isfinite(time_ns):
            raise StudyError("benchmark %d (%s): impossible figures" % (index, name))
        sample = {"ns": time_ns / n}
        for counter in COUNTERS:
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
            for counter in COUNTERS:
                if all(counter in r for r in runs):
                    record[counter] = runs[0][counter]  # counts do not vary between runs
            medians.setdefault(key, {})[n] = record
    return medians


def load_study_file(path):
    """load_study() of the file at path, or of standard input for "-"."""
    with open_text(path) as source:
        return load_study(source.read())
