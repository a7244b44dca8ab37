"""Tests of tools/inputs.py: how every tool ends, and how the study's output is read."""

import contextlib
import errno
import io
import itertools
import json
import os
import pathlib
import subprocess
import sys
import unittest
from unittest import mock

HERE = pathlib.Path(__file__).resolve().parent
TOOLS = HERE.parents[1] / "tools"
sys.path.insert(0, str(TOOLS))

import inputs  # noqa: E402
import plot_study  # noqa: E402
import study_ratios  # noqa: E402
import study_report  # noqa: E402
import summarize_run  # noqa: E402

DATA = HERE / "data"
# Each tool but compare_runs.py, whose test needs SciPy, with arguments that
# make it print a table.
TOOLS_AND_ARGUMENTS = [(summarize_run, [DATA / "good.log"]), (study_ratios, [DATA / "study.json"]),
                       (study_report, [DATA / "study.json"])]


class Broken(io.StringIO):
    """A stream whose every read or write raises error."""

    def __init__(self, error):
        super().__init__()
        self.error = error

    def write(self, text):
        raise self.error

    def read(self, *size):
        raise self.error

    def __iter__(self):
        raise self.error


def run_with(module, args, stdin=None, stdout=None):
    """(status, stderr) of module's main on args, with the given streams."""
    err = io.StringIO()
    with contextlib.ExitStack() as streams:
        streams.enter_context(contextlib.redirect_stderr(err))
        streams.enter_context(contextlib.redirect_stdout(stdout or io.StringIO()))
        if stdin is not None:
            streams.enter_context(mock.patch.object(sys, "stdin", stdin))
        status = module.main([str(a) for a in args])
    return status, err.getvalue()


class Endings(unittest.TestCase):
    def test_a_reader_that_leaves_early_ends_the_tool_quietly(self):
        for module, args in TOOLS_AND_ARGUMENTS:
            with self.subTest(module.__name__):
                self.assertEqual(run_with(module, args, stdout=Broken(BrokenPipeError(errno.EPIPE, "Broken pipe"))),
                                 (inputs.READER_LEFT, ""))

    def test_a_full_standard_output_is_one_line(self):
        for module, args in TOOLS_AND_ARGUMENTS:
            with self.subTest(module.__name__):
                full = Broken(OSError(errno.ENOSPC, "No space left on device"))
                self.assertEqual(run_with(module, args, stdout=full),
                                 (inputs.CANNOT_WRITE, "%s.py: cannot write standard output: No space left on device\n"
                                  % module.__name__))

    def test_ctrl_c_is_one_line(self):
        for module, args in TOOLS_AND_ARGUMENTS + [(plot_study, [DATA / "study.json", os.devnull])]:
            with self.subTest(module.__name__):
                self.assertEqual(run_with(module, ["-"] + args[1:], stdin=Broken(KeyboardInterrupt())),
                                 (inputs.INTERRUPTED, "%s.py: interrupted\n" % module.__name__))

    def test_a_real_standard_output_that_fails(self):
        # The real things, where Python buffers what the tool prints: a reader
        # gone before the tool writes a line, and a full device.
        read_end, closed = os.pipe()
        os.close(read_end)
        with open("/dev/full", "wb") as full:
            cases = [("a closed pipe", closed, inputs.READER_LEFT, ""),
                     ("a full device", full.fileno(), inputs.CANNOT_WRITE,
                      "%s.py: cannot write standard output: No space left on device\n")]
            try:
                for (name, stdout, status, err), (module, args) in itertools.product(cases, TOOLS_AND_ARGUMENTS):
                    with self.subTest(name, tool=module.__name__):
                        done = subprocess.run([sys.executable, module.__file__] + [str(a) for a in args],
                                              stdout=stdout, stderr=subprocess.PIPE, timeout=60)
                        self.assertEqual((done.returncode, done.stderr.decode()),
                                         (status, err % module.__name__ if err else ""))
            finally:
                os.close(closed)

    @unittest.skipUnless(os.path.exists("/usr/bin/python3"), "no /usr/bin/python3")
    def test_a_missing_module_is_one_line_with_advice(self):
        # The system's Python, another one, a virtual environment on the system's.
        then = ", then use /usr/bin/python3"
        cases = [("/usr/bin/python3", "/usr", "/usr", ""),
                 ("/opt/python/bin/python3", "/opt/python", "/opt/python", then),
                 ("/home/me/venv/bin/python3", "/home/me/venv", "/usr", then)]
        for executable, prefix, base, advice in cases:
            with self.subTest(executable=executable), mock.patch.multiple(
                    sys, executable=executable, prefix=prefix, base_prefix=base), \
                    mock.patch.dict(sys.modules, {"matplotlib": None}):
                status, err = run_with(summarize_run, [DATA / "good.log", "--plot", os.devnull])
                self.assertEqual(status, inputs.MISSING_MODULE)
                self.assertEqual(err, "summarize_run.py: no matplotlib for %s (on Debian: apt-get install"
                                      " python3-matplotlib%s)\n" % (executable, advice))


def entry(name, cpu_time=100.0, iterations=10, **extra):
    record = {"name": name, "run_name": name, "run_type": "iteration", "iterations": iterations,
              "real_time": cpu_time, "cpu_time": cpu_time, "time_unit": "ns"}
    record.update(extra)
    return record


def load(*entries):
    return inputs.load_study(json.dumps({"benchmarks": list(entries)}))


class StudyOutput(unittest.TestCase):
    def test_failed_runs_are_left_out(self):
        failed = {"error_occurred": True, "error_message": "skipped"}
        cases = [("no iterations", entry("drain/four/10", 0.0, 0, **failed)),
                 ("a time of 0", entry("drain/four/10", 0.0, 5, **failed)),
                 ("no time at all", {"name": "drain/four/10", "run_name": "drain/four/10", "run_type": "iteration",
                                     "iterations": 0, **failed})]
        for name, failure in cases:
            with self.subTest(name):
                medians = load(entry("drain/four/10", 30.0), failure, entry("drain/four/10", 50.0))
                self.assertEqual(medians, {("drain", "four"): {10: {"ns": 4.0}}})

    def test_impossible_figures_are_refused(self):
        cases = [("no iterations", entry("drain/four/10", iterations=0)),
                 ("a negative time", entry("drain/four/10", -5.0)),
                 ("a time of 0", entry("drain/four/10", 0.0)),
                 ("an endless time", entry("drain/four/10", float("inf"))),
                 ("a negative count", entry("drain/four/10", moves_per_element=-1.0)),
                 ("an endless count", entry("drain/four/10", moves_per_element=float("nan")))]
        for name, bad in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(inputs.StudyError, r"benchmark 1 \(drain/four/10\): impossible figures"):
                    load(entry("drain/four/10"), bad)

    def test_aggregates_alone_are_read_by_their_medians(self):
        document = json.loads((DATA / "study.json").read_text())
        aggregates = [b for b in document["benchmarks"] if b["run_type"] == "aggregate"]
        self.assertTrue(aggregates)
        whole = inputs.load_study(json.dumps(document))
        alone = inputs.load_study(json.dumps({"benchmarks": aggregates}))
        self.assertEqual(alone.keys(), whole.keys())
        for key, by_size in whole.items():
            self.assertEqual(alone[key].keys(), by_size.keys())
            for n, record in by_size.items():
                self.assertEqual(alone[key][n].keys(), record.keys())
                for figure, value in record.items():
                    self.assertAlmostEqual(alone[key][n][figure], value)
        no_medians = [b for b in aggregates if b["aggregate_name"] != "median"]
        with self.assertRaisesRegex(inputs.StudyError, "only aggregates and no median in the input: run the study"
                                                       " again without --benchmark_report_aggregates_only"):
            inputs.load_study(json.dumps({"benchmarks": no_medians}))


if __name__ == "__main__":
    unittest.main()
