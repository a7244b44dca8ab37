"""What the tools share for reading their input: a file named on the command
line, or standard input for "-"; heapbench's logs; heapbench-study's JSON
output and the ratios of its median times; and how each kind of failure is
reported, in one line with the exit status it gives.
"""

import contextlib
import errno
import functools
import io
import itertools
import json
import math
import os
import re
import stat
import statistics
import sys

import study_names
from study_methods import ContextError, Methods

# Exit statuses, besides 0.
BAD_INPUT = 1  # the input is not what the tool reads, or has problems
CANNOT_READ = 2  # an input file cannot be read
REFUSED = 2  # the command line is wrong, or names an output the tool will not write
CANNOT_WRITE = 3  # an output file, or standard output, cannot be written
MISSING_MODULE = 4  # a Python module the tool needs is not installed
FAILED_BUILDS = 5  # the log holds "build failed!" lines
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


class Refused(Exception):
    """The command line asks for what the tool will not do: (the line saying why)."""


# Bounds on what is read, far beyond any log or study output: they stop a tool
# given a stream without end (/dev/zero, yes) at once.
MAX_LINE = 4096  # characters in a line of a log
MAX_INPUT = 64 << 20  # characters in an input
MAX_PROBLEMS = 100  # problems of a log listed; the rest are counted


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


def identity(path=None, stream=None):
    """(device, inode) of the regular file at path, or behind stream, or
    behind standard input for path "-"; None for anything else, or where it
    cannot be looked at."""
    try:
        if path == "-":
            stream = sys.stdin
        found = os.stat(path) if stream is None else os.fstat(stream.fileno())
    except (OSError, ValueError, AttributeError, io.UnsupportedOperation):
        return None
    return (found.st_dev, found.st_ino) if stat.S_ISREG(found.st_mode) else None


def refuse_input_as_output(name, output, inputs):
    """Raises Refused if output, an identity() named name, is that of any of
    inputs: the same file, by whatever path or link."""
    for path in inputs:
        if output is not None and identity(path) == output:
            raise Refused("%s: not written: it is the input %s" % (name, display_name(path)))


def check_standard_output(inputs):
    """Raises Refused if standard output is one of inputs (tool input >> input)."""
    refuse_input_as_output("standard output", identity(stream=sys.stdout), inputs)


def report_failure(path, error):
    """Writes why the input at path failed to standard error; returns the exit
    status for it: CANNOT_READ for an OSError, BAD_INPUT otherwise."""
    if isinstance(error, OSError):
        sys.stderr.write("%s: cannot read: %s\n" % (display_name(path), error.strerror))
        return CANNOT_READ
    sys.stderr.write("%s: %s\n" % (display_name(path), error))
    return BAD_INPUT


def report_problems(path, problems, unlisted=0):
    """Writes each (line number, message) of problems in the input at path to
    standard error, and how many more there are unlisted."""
    for number, message in problems:
        sys.stderr.write("%s:%d: %s\n" % (display_name(path), number, message))
    if unlisted:
        sys.stderr.write("%s: and %d more problems\n" % (display_name(path), unlisted))


def report_log(path, log):
    """Writes the problems and the failed builds of the Log read from path to
    standard error; returns the exit status for them: FAILED_BUILDS where a
    build failed, else BAD_INPUT where there are problems, else 0."""
    report_problems(path, log.problems, log.unlisted)
    failed = sum(log.failures.values())
    if failed:
        sys.stderr.write("%s: %s out of heap order (build failed!)\n" % (
            display_name(path), "1 build left its array" if failed == 1 else "%d builds left their arrays" % failed))
        return FAILED_BUILDS
    return BAD_INPUT if log.problems else 0


def worst(statuses):
    """The exit status of several inputs' statuses of report_log()."""
    return next((s for s in (FAILED_BUILDS, BAD_INPUT) if s in statuses), 0)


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
        # Python gives None for a standard stream that the shell closed (>&-).
        if sys.stderr is None:
            sys.stderr = open(os.devnull, "w")
        for name in ("stdin", "stdout"):
            if getattr(sys, name) is None:
                setattr(sys, name, Closed())
        try:
            status = main(argv)
            sys.stdout.flush()
            return status
        except BrokenPipeError:
            return READER_LEFT
        except CannotWrite as error:
            path, cause = error.args
            return say("%s: cannot write: %s" % (path, cause.strerror), CANNOT_WRITE)
        except Refused as error:
            return say(str(error), REFUSED)
        except MissingModule as error:
            return say("%s: %s" % (tool, missing_advice(*error.args)), MISSING_MODULE)
        except OSError as error:  # only writes to standard output are left to fail here
            return say("%s: cannot write standard output: %s" % (tool, error.strerror), CANNOT_WRITE)
        except KeyboardInterrupt:
            return say("%s: interrupted" % tool, INTERRUPTED)

    return guarded


class Closed(io.TextIOBase):
    """A standard stream that was closed: each read or write fails as such."""

    def fileno(self):
        raise OSError(errno.EBADF, "it is closed")

    def read(self, *size):
        raise OSError(errno.EBADF, "it is closed")

    readline = write = read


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
        self.problems = []  # (line number, message), the first MAX_PROBLEMS
        self.unlisted = 0  # problems beyond those

    def problem(self, number, message):
        if len(self.problems) < MAX_PROBLEMS:
            self.problems.append((number, message))
        else:
            self.unlisted += 1


class LogReader:
    """Reads a log line by line into a Log, one run after another."""

    def __init__(self, trials):
        self.trials = trials  # in a whole run
        self.log = Log()
        self.known = False  # whether any line is one that heapbench prints
        self.start_run(None)
        self.cut = None  # the header that began this run while the one before was unfinished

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
            unfinished = self.log.runs and self.run_trials < self.trials
            if header.start() > 0 and self.log.runs:
                self.log.problem(number, "the run ends in the middle of this line, after %d of %d trials,"
                                         " and the next begins" % (self.run_trials, self.trials))
            elif header.start() > 0:
                self.log.problem(number, "expected the header line, found %r" % line)
            elif self.log.runs:
                self.end_run(number)
            self.start_run(int(header.group(1)))
            self.cut = number if unfinished else None
            return
        timing = TIMING.fullmatch(line)
        known = timing or (line == FAILED and self.last is not None)
        if known and not self.log.runs:  # the log begins within a run
            self.log.problem(number, "expected the header line, found %r" % line)
            self.log.runs = 1
        if timing:
            self.known = True
            self.timing(number, line, *timing.groups())
        elif known:
            self.known = True
            if not self.full:
                self.log.failures[self.last] += 1
        else:
            self.log.problem(number, "unrecognised line: %r" % line)

    def interleaved(self, number):
        """Raises LogError where the run begun by a header that cut the one
        before short has a line out of its order: the lines of runs written
        at the same time."""
        if self.cut is not None:
            raise LogError("line %d begins a run before the one above it ends, and line %d is out of the"
                           " order of one run: runs wrote to it at the same time, and their lines cannot be"
                           " told apart (let runs share a log one after the other)" % (self.cut, number))

    def timing(self, number, line, method, text):
        if self.full:
            return
        expected = METHODS[0] if self.last in (None, METHODS[1]) else METHODS[1]
        if method != expected:
            self.interleaved(number)
            self.log.problem(number, "expected a %s timing line, found %r" % (expected, line))
        try:
            value = float(text)
        except ValueError:
            value = math.nan
        if not (math.isfinite(value) and value >= 0):
            self.log.problem(number, "not a time in milliseconds: %r" % text)
            return
        if method == METHODS[0] and self.run_trials == self.trials:
            self.interleaved(number)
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


def bounded_lines(source, error):
    """The lines of the text stream source, each with its line end; raises
    error (an InputError class) at a line longer than MAX_LINE, or where the
    lines go on beyond MAX_INPUT characters."""
    total = 0
    for number in itertools.count(1):
        line = source.readline(MAX_LINE + 1)
        if not line:
            return
        if len(line) > MAX_LINE:
            raise error("line %d is longer than %d characters, more than the tools read" % (number, MAX_LINE))
        total += len(line)
        if total > MAX_INPUT:
            raise error("it goes on beyond %d MiB, more than the tools read" % (MAX_INPUT >> 20))
        yield line


def read_log_file(path, trials=TRIALS):
    """read_log() of the file at path, or of standard input for "-", as far
    as bounded_lines() reads it."""
    with open_text(path, errors="replace", newline="") as source:
        return read_log(bounded_lines(source, LogError), trials)


# What read_log_file can raise, each of them for report_failure.
LOG_ERRORS = (OSError, LogError)

TIME_UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
COUNTERS = ("comparisons", "exchanges", "moves")

# What load_study_file can raise, each of them for report_failure.
STUDY_ERRORS = (OSError, StudyError, UnicodeDecodeError)


def study_sample(index, entry, types):
    """(type, method, distribution, n, {ns, and each of COUNTERS the entry
    gives}) of one entry of the benchmarks of a study of types, per element."""
    name = entry.get("run_name", entry.get("name"))
    try:
        type_name, method, distribution, n = study_names.parse(name, types)
    except study_names.NameProblem as problem:
        raise StudyError("benchmark %d: %s" % (index, problem))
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
    return type_name, method, distribution, n, sample


class Medians(dict):
    """{(method, distribution): {n: record}} of a study's medians on one
    element type (type_name), and what its methods are (methods, a
    study_methods.Methods)."""


class Study(dict):
    """{type: Medians} of every element type a study's output measured, in
    the study's order of types; types, the study's list of them; methods, a
    study_methods.Methods."""

    def shows_types(self):
        """Whether tables and figures of it name the types."""
        return study_names.shown(self)

    def only(self, text):
        """The Study of the types that text names, comma-separated, in the
        study's order; raises StudyError for a type the input does not hold."""
        names = text.split(",")
        missing = [t for t in names if t not in self]
        if missing:
            raise StudyError("no benchmark of the type %s in the input (it holds %s)"
                             % (", ".join(map(repr, missing)), ", ".join(self)))
        kept = Study((t, m) for t, m in self.items() if t in names)
        kept.types, kept.methods = self.types, self.methods
        return kept


def load_study(text):
    """Reads study JSON; returns a Study, {type: {(method, distribution): {n:
    record}}}.

    A record holds ns (time per element), and comparisons, exchanges and moves
    per element where the study counted them. Any method and distribution named in
    the study's spelling is read, on any type the study's context lists. The
    median of a benchmark's runs is taken; where the study reported only
    aggregates, their median.
    """
    # Google Benchmark writes NaN where a spread has no mean (the cv of a count
    # that is always 0): read as numbers, and refused below as impossible
    # figures wherever a tool would use one.
    try:
        document = json.loads(text, parse_constant=float)
    except json.JSONDecodeError as error:
        raise StudyError("not JSON: %s (line %d, column %d)" % (error.msg, error.lineno, error.colno))
    if not isinstance(document, dict) or not isinstance(document.get("benchmarks"), list):
        raise StudyError("no \"benchmarks\" list: not Google Benchmark's JSON output")
    try:
        types = study_names.types_of(document.get("context"))
        methods = Methods(document.get("context"))
    except (ContextError, study_names.NameProblem) as error:
        raise StudyError(str(error))
    samples, aggregates, other_aggregates = {}, {}, False
    for index, entry in enumerate(document["benchmarks"]):
        if not isinstance(entry, dict):
            raise StudyError("benchmark %d is not an object" % index)
        if entry.get("error_occurred"):
            continue  # a failed run carries no time
        kind = entry.get("run_type", "iteration")
        if kind == "aggregate" and entry.get("aggregate_name") == "median":
            type_name, method, distribution, n, sample = study_sample(index, entry, types)
            aggregates.setdefault((type_name, method, distribution), {})[n] = sample
        elif kind == "iteration":
            type_name, method, distribution, n, sample = study_sample(index, entry, types)
            samples.setdefault((type_name, method, distribution), {}).setdefault(n, []).append(sample)
        else:
            other_aggregates = True  # other aggregates are recomputed from the runs
    if not samples and not aggregates:
        raise StudyError("only aggregates and no median in the input: run the study again without"
                         " --benchmark_report_aggregates_only" if other_aggregates else
                         "no benchmark runs in the input")

    found = {key: dict(by_size) for key, by_size in aggregates.items()}
    for key, by_size in samples.items():
        for n, runs in by_size.items():
            record = {"ns": statistics.median(r["ns"] for r in runs)}
            for counter in COUNTERS:
                if all(counter in r for r in runs):
                    record[counter] = runs[0][counter]  # counts do not vary between runs
            found.setdefault(key, {})[n] = record
    study = Study()
    study.types, study.methods = types, methods
    for type_name in study_names.in_order({t for t, _, _ in found}, types):
        medians = study[type_name] = Medians()
        medians.type_name, medians.methods = type_name, methods
    for (type_name, method, distribution), by_size in found.items():
        study[type_name][(method, distribution)] = by_size
    return study


def load_study_file(path, types=None):
    """load_study() of the file at path, or of standard input for "-", up to
    MAX_INPUT characters; only the types that types names, comma-separated,
    where it is given (Study.only)."""
    with open_text(path) as source:
        text = source.read(MAX_INPUT + 1)
    if len(text) > MAX_INPUT:
        raise StudyError("it goes on beyond %d MiB, more than the tools read" % (MAX_INPUT >> 20))
    study = load_study(text)
    return study.only(types) if types else study


def merged_study(parts):
    """One Study of the Studies of parts, the outputs of one build's study
    run in several processes (say one type each). Raises StudyError where a
    part's build lists other types or methods than the first's, or where two
    parts measured the same benchmark."""
    first = parts[0]
    whole = Study()
    whole.types, whole.methods = first.types, first.methods
    listed = (first.types, vars(first.methods))
    for part in parts:
        if (part.types, vars(part.methods)) != listed:
            raise StudyError("it lists other types or methods than the first part: not the same build")
        for type_name, medians in part.items():
            into = whole.setdefault(type_name, Medians())
            into.type_name, into.methods = type_name, first.methods
            for key, by_size in medians.items():
                again = sorted(set(by_size) & set(into.get(key, {})))
                if again:
                    raise StudyError("it measures %s/%s/%d again" % (key[0], key[1], again[0]))
                into.setdefault(key, {}).update(by_size)
    ordered = Study((t, whole[t]) for t in study_names.in_order(set(whole), first.types))
    ordered.types, ordered.methods = whole.types, whole.methods
    return ordered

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
