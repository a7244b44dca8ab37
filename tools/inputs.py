"""What the tools share for reading their input: a file named on the command
line, or standard input for "-"; heapbench's logs; heapbench-study's JSON
output and the ratios of its median times; and how each kind of failure is
reported, in one line with the exit status it gives.
"""

import contextlib
import functools
import json
import math
import os
import re
import statistics
import sys

# Exit statuses, besides 0.
BAD_INPUT = 1  # the input is not what the tool reads, or has problems
CANNOT_READ = 2  # an input file cannot be read
CANNOT_WRITE = 3  # an output file, or standard output, cannot be written
MISSING_MODULE = 4  # a Python module the tool needs is not installed
INTERRUPTED = 130  # Ctrl-C, as a shell gives for SIGINT
READER_LEFT = 141  # standard output's reader went away, as a shell gives for SIGPIPE


class InputError(Exception):
    """The input is not what the tool reads."""


class StudyError(InputError):
    """The input is not heapbench-study's JSON output."""


class LogError(InputError):
    """The input is not a heapbench log at all."""


class CannotWrite(Exception):
    """An output file could not be written: (path, the OSError)."""


class MissingModule(Exception):
    """A Python module the tool needs cannot be imported: (module, Debian's package)."""


def display_name(path):
    """How messages name the input at path."""
    return "<stdin>" if path == "-" else str(path)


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


def report_problems(path, problems):
    """Writes each (line number, message) of problems in the input at path to
    standard error."""
    for number, message in problems:
        sys.stderr.write("%s:%d: %s\n" % (display_name(path), number, message))


def on_system_python():
    """Whether the tool runs on the system's own Python, where Debian's
    packages are."""
    system = "/usr/bin/python3"
    return (sys.prefix == sys.base_prefix and os.path.exists(system)
            and os.path.realpath(sys.executable) == os.path.realpath(system))


def missing_advice(module, package):
    """What to do about module, from Debian's package, missing."""
    advice = "apt-get install %s" % package
    if not on_system_python():
        advice += ", then use /usr/bin/python3"
    return "no %s for %s (on Debian: %s)" % (module, sys.executable, advice)


def command(main):
    """main(argv) -> exit status, made to end in one line on standard error and
    a status whatever stops it: an output it cannot write, a module missing,
    Ctrl-C; and quietly where standard output's reader left early."""

    @functools.wraps(main)
    def guarded(argv=None):
        tool = os.path.basename(sys.modules[main.__module__].__file__)
        try:
            status = main(argv)
            sys.stdout.flush()
            return status
        except BrokenPipeError:
            return READER_LEFT
        except CannotWrite as error:
            path, cause = error.args
            return say("%s: cannot write: %s" % (path, cause.strerror), CANNOT_WRITE)
        except MissingModule as error:
            return say("%s: %s" % (tool, missing_advice(*error.args)), MISSING_MODULE)
        except OSError as error:  # only writes to standard output are left to fail here
            return say("%s: cannot write standard output: %s" % (tool, error.strerror), CANNOT_WRITE)
        except KeyboardInterrupt:
            return say("%s: interrupted" % tool, INTERRUPTED)

    return guarded


def say(line, status):
    """Writes line to standard error, if it still takes it; returns status."""
    with contextlib.suppress(OSError):
        sys.stderr.write(line + "\n")
        sys.stderr.flush()
    return status


# heapbench's log: its header line, then per trial a bottom-up and a top-down
# timing line, each followed by "build failed!" where its heap fails the check.
LOG_HEADER = re.compile(r"testing two building method of heapsort, #example =(\d+)")
TIMING = re.compile(r"(bottom-Up|top-down) building: (\S+)ms")
FAILED = "build failed!"
METHODS = ("bottom-Up", "top-down")
# Trials in a run: heapbench's trialCount, which a log does not give. The test
# tool_summarize_run reads a fresh log of heapbench, and so holds the two
# together.
TRIALS = 115


class Log:
    """What a log holds: its runs, each method's times, the times of each
    trial with both, the failed builds and the problems."""

    def __init__(self):
        self.runs = 0
        self.examples = None  # the first run's elements per heap
        self.times = {m: [] for m in METHODS}
        self.pairs = []  # (bottom-up ms, top-down ms) of every trial with both
        self.failures = {m: 0 for m in METHODS}
        self.problems = []  # (line number, message)

    def problem(self, number, message):
        self.problems.append((number, message))


class LogReader:
    """Reads a log line by line into a Log, one run after another."""

    def __init__(self, trials):
        self.trials = trials  # in a whole run
        self.log = Log()
        self.known = False  # whether any line is one that heapbench prints
        self.start_run(None)

    def start_run(self, examples):
        self.run_trials = 0  # of this run, with both times
        self.last = None  # the method of this run's last timing line
        self.pending = None  # a bottom-up time waiting for its top-down one
        self.full = False  # whether this run has had all its trials
        if examples is None:
            return
        log = self.log
        log.runs += 1
        if log.examples is None:
            log.examples = examples
        elif examples != log.examples:
            log.problem(self.number, "this run has %d elements per heap, the first %d" % (examples, log.examples))

    def line(self, number, line):
        self.number = number
        header = LOG_HEADER.search(line)
        if header and header.end() == len(line):
            self.known = True
            if header.start() > 0 and self.log.runs:
                self.log.problem(number, "the run ends in the middle of this line, after %d of %d trials,"
                                         " and the next begins" % (self.run_trials, self.trials))
            elif header.start() > 0:
                self.log.problem(number, "expected the header line, found %r" % line)
            elif self.log.runs:
                self.end_run(number)
            self.start_run(int(header.group(1)))
            return
        if number == 1:
            self.log.problem(1, "expected the header line, found %r" % line)
            self.log.runs = 1
        timing = TIMING.fullmatch(line)
        if timing:
            self.known = True
            self.timing(number, line, *timing.groups())
        elif line == FAILED and self.last is not None:
            self.known = True
            if not self.full:
                self.log.failures[self.last] += 1
        else:
            self.log.problem(number, "unrecognised line: %r" % line)

    def timing(self, number, line, method, text):
        if self.full:
            return
        expected = METHODS[0] if self.last in (None, METHODS[1]) else METHODS[1]
        if method != expected:
            self.log.problem(number, "expected a %s timing line, found %r" % (expected, line))
        try:
            value = float(text)
        except ValueError:
            value = math.nan
        if not (math.isfinite(value) and value >= 0):
            self.log.problem(number, "not a time in milliseconds: %r" % text)
            return
        if method == METHODS[0] and self.run_trials == self.trials:
            self.full = True
            self.log.problem(number, "a run has %d trials, and this one goes on: the rest of it is left out"
                             % self.trials)
            return
        self.log.times[method].append(value)
        self.last = method
        if method == METHODS[0]:
            self.pending = value
        elif self.pending is not None:
            self.log.pairs.append((self.pending, value))
            self.run_trials += 1
            self.pending = None

    def end_run(self, number):
        if self.run_trials < self.trials:
            self.log.problem(number, "the run ends after %d of %d trials" % (self.run_trials, self.trials))


def read_log(lines, trials=TRIALS):
    """Reads the lines of a heapbench log, of one run or of several one after
    the other, each of the given trials; returns a Log, problems included.
    Raises LogError if no line of it is one that heapbench prints."""
    reader = LogReader(trials)
    number, line = 0, ""
    for number, raw in enumerate(lines, start=1):
        line = raw.rstrip("\r\n")
        if line == raw:  # neither LF, CR LF nor CR: the file ends in this line
            break
        reader.line(number, line)
    else:
        if reader.known:
            reader.end_run(number + 1)
        line = None
    if not reader.known:
        raise LogError("not a heapbench log: %s" % ("it is empty" if number == 0 else
                                                     "no line of it is one that heapbench prints"))
    if line is not None:
        reader.log.problem(number, "the log ends in the middle of this line, after %d of %d trials: %r"
                           % (reader.run_trials, trials, line))
    return reader.log


def read_log_file(path, trials=TRIALS):
    """read_log() of the file at path, or of standard input for "-"."""
    with open_text(path, errors="replace", newline="") as source:
        return read_log(source, trials)


# What read_log_file can raise, each of them for report_failure.
LOG_ERRORS = (OSError, LogError)

TIME_UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# <method>/<distribution>/<n>, each name in the study's own spelling.
STUDY_NAME = re.compile(r"([a-z0-9_]+)/([a-z0-9_]+)/([0-9]+)")
COUNTERS = ("comparisons", "exchanges", "moves")

# What load_study_file can raise, each of them for report_failure.
STUDY_ERRORS = (OSError, StudyError, UnicodeDecodeError)


def study_sample(index, entry):
    """(method, distribution, n, {ns, and each of COUNTERS the entry gives}) of
    one entry of the study's benchmarks, per element."""
    name = entry.get("run_name", entry.get("name"))
    parts = STUDY_NAME.fullmatch(name) if isinstance(name, str) else None
    if not parts:
        raise StudyError("benchmark %d: %r is not named <method>/<distribution>/<n>" % (index, name))
    method, distribution, n = parts.group(1), parts.group(2), int(parts.group(3))
    try:
        time_ns = float(entry["cpu_time"]) * TIME_UNITS[entry.get("time_unit", "ns")]
        iterations = int(entry["iterations"])
        sample = {c: float(entry[c + "_per_element"]) for c in COUNTERS if c + "_per_element" in entry}
    except (KeyError, TypeError, ValueError):
        raise StudyError("benchmark %d (%s): no usable cpu_time, time_unit, iterations or counts"
                         % (index, name))
    if n <= 0 or iterations <= 0 or not time_ns > 0 or not math.isfinite(time_ns) or \
            not all(0 <= v < math.inf for v in sample.values()):
        raise StudyError("benchmark %d (%s): impossible figures" % (index, name))
    sample["ns"] = time_ns / n
    return method, distribution, n, sample


def load_study(text):
    """Reads study JSON; returns {(method, distribution): {n: record}} of medians.

    A record holds ns (time per element), and comparisons, exchanges and moves
    per element where the study counted them. Any method and distribution named in
    the study's spelling is read. The median of a benchmark's runs is taken;
    where the study reported only aggregates, their median.
    """
    try:
        document = json.loads(text)
    except json.JSONDecodeError as error:
        raise StudyError("not JSON: %s (line %d, column %d)" % (error.msg, error.lineno, error.colno))
    if not isinstance(document, dict) or not isinstance(document.get("benchmarks"), list):
        raise StudyError("no \"benchmarks\" list: not Google Benchmark's JSON output")
    samples, aggregates, other_aggregates = {}, {}, False
    for index, entry in enumerate(document["benchmarks"]):
        if not isinstance(entry, dict):
            raise StudyError("benchmark %d is not an object" % index)
        if entry.get("error_occurred"):
            continue  # a failed run carries no time
        kind = entry.get("run_type", "iteration")
        if kind == "aggregate" and entry.get("aggregate_name") == "median":
            method, distribution, n, sample = study_sample(index, entry)
            aggregates.setdefault((method, distribution), {})[n] = sample
        elif kind == "iteration":
            method, distribution, n, sample = study_sample(index, entry)
            samples.setdefault((method, distribution), {}).setdefault(n, []).append(sample)
        else:
            other_aggregates = True  # other aggregates are recomputed from the runs
    if not samples and not aggregates:
        raise StudyError("only aggregates and no median in the input: run the study again without"
                         " --benchmark_report_aggregates_only" if other_aggregates else
                         "no benchmark runs in the input")

    medians = {key: dict(by_size) for key, by_size in aggregates.items()}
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


def ratios(medians, pairs):
    """Rows of (distribution, n, [ratio or None per pair]) for every
    distribution and size measured: each pair (over, under) gives the median
    time of method over divided by that of method under."""
    rows = []
    keys = sorted({(d, n) for (_, d), by_size in medians.items() for n in by_size})
    for distribution, n in keys:
        row = []
        for over, under in pairs:
            a = medians.get((over, distribution), {}).get(n)
            b = medians.get((under, distribution), {}).get(n)
            row.append(a["ns"] / b["ns"] if a and b else None)
        rows.append((distribution, n, row))
    return rows


def nothing_to_compare(rows, pairs):
    """A StudyError saying so where rows of ratios() hold no ratio, else None."""
    if any(r is not None for _, _, row in rows for r in row):
        return None
    return StudyError("nothing to compare: no input and size where both methods of a pair ran (%s)"
                      % ", ".join("%s and %s" % pair for pair in pairs))
