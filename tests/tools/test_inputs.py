"""Tests of tools/inputs.py: how every tool ends, and how the study's output is read."""

import contextlib
import errno
import io
import itertools
import json
import os
import pathlib
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

HERE = pathlib.Path(__file__).resolve().parent
TOOLS = HERE.parents[1] / "tools"
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(HERE))

import inputs  # noqa: E402
import plot_study  # noqa: E402
import plotting  # noqa: E402
import study_ratios  # noqa: E402
import study_report  # noqa: E402
import study_methods  # noqa: E402
import study_names  # noqa: E402
import summarize_run  # noqa: E402
from tool_run import run_command  # noqa: E402

DATA = HERE / "data"
# Each tool but compare_runs.py, whose test needs SciPy, with arguments that
# make it print a table.
TOOLS_AND_ARGUMENTS = [(summarize_run, [DATA / "good.log"]), (study_ratios, [DATA / "study.json"]),
                       (study_report, [DATA / "study.json"])]
# Each tool but compare_runs.py that draws, with a function of (input, image)
# giving its arguments, and an input it reads.
DRAWING_TOOLS = [(summarize_run, lambda source, image: [source, "--plot", image], DATA / "good.log"),
                 (plot_study, lambda source, image: [source, image], DATA / "study.json"),
                 (study_report, lambda source, image: [source, "--plot", image], DATA / "study.json")]


class Broken(io.StringIO):
    """A stream whose every read or write raises error."""

    def __init__(self, error):
        super().__init__()
        self.error = error

    def write(self, text):
        raise self.error

    def read(self, *size):
        raise self.error

    readline = read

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


class ClosedStreams(unittest.TestCase):
    def test_a_closed_standard_stream_is_one_line(self):
        with tempfile.TemporaryDirectory() as folder:
            image = pathlib.Path(folder) / "study.png"
            cases = [(module, args, 1, (inputs.CANNOT_WRITE, "%s.py: cannot write standard output: it is closed\n"
                                        % module.__name__)) for module, args in TOOLS_AND_ARGUMENTS]
            cases += [(module, ["-"] + args[1:], 0, (inputs.CANNOT_READ, "<stdin>: cannot read: it is closed\n"))
                      for module, args in TOOLS_AND_ARGUMENTS + [(plot_study, [DATA / "study.json", image])]]
            # plot_study.py writes nothing to standard output, and does not need it.
            cases.append((plot_study, [DATA / "study.json", image], 1, (0, "")))
            for module, args, closed, expected in cases:
                with self.subTest(module.__name__, closed=closed):
                    self.assertEqual(run_command(module, args, closed), expected)
            self.assertTrue(image.exists())

    def test_a_closed_standard_error_leaves_the_status(self):
        cases = [(summarize_run, DATA / "truncated.log"), (study_ratios, DATA / "study_cut.json"),
                 (study_report, DATA / "study_cut.json")]
        for module, source in cases:
            with self.subTest(module.__name__):
                self.assertEqual(run_command(module, [source], closed=2), (inputs.BAD_INPUT, ""))


class Bounds(unittest.TestCase):
    def test_an_endless_input_stops_at_once_in_one_line(self):
        # Before the bound, these read until memory ran out.
        big = "it goes on beyond %d MiB, more than the tools read" % (inputs.MAX_INPUT >> 20)
        cases = [(summarize_run, [], "line 1 is longer than %d characters, more than the tools read" % inputs.MAX_LINE),
                 (study_ratios, [], big), (study_report, [], big), (plot_study, [os.devnull], big)]
        for module, more, why in cases:
            with self.subTest(module.__name__):
                self.assertEqual(run_command(module, ["/dev/zero"] + more), (inputs.BAD_INPUT, "/dev/zero: %s\n" % why))

    def test_bounds_on_a_file(self):
        header = "testing two building method of heapsort, #example =66666\n"
        good = (DATA / "good.log").read_text()
        study = (DATA / "study.json").read_text()
        # Each bound passed by one character, and each just kept.
        cases = [("a long line", summarize_run, header + "x" * inputs.MAX_LINE + "\n",
                  header + "x" * (inputs.MAX_LINE - 1) + "\n",
                  "line 2 is longer than %d characters, more than the tools read" % inputs.MAX_LINE),
                 ("a long log", summarize_run, (good * (2 + (1 << 20) // len(good)))[:(1 << 20) + 1],
                  (good * (2 + (1 << 20) // len(good)))[:1 << 20],
                  "it goes on beyond 1 MiB, more than the tools read"),
                 ("a long study", study_ratios, study + " " * ((1 << 20) + 1 - len(study)),
                  study + " " * ((1 << 20) - len(study)), "it goes on beyond 1 MiB, more than the tools read")]
        with tempfile.TemporaryDirectory() as folder, mock.patch.object(inputs, "MAX_INPUT", 1 << 20):
            for name, module, over, within, why in cases:
                with self.subTest(name):
                    path = pathlib.Path(folder) / "input"
                    path.write_text(over)
                    self.assertEqual(run_with(module, [path]), (inputs.BAD_INPUT, "%s: %s\n" % (path, why)))
                    path.write_text(within)
                    self.assertNotIn("more than the tools read", run_with(module, [path])[1])

    def test_problems_beyond_the_first_hundred_are_counted(self):
        header = "testing two building method of heapsort, #example =66666\n"
        log = inputs.read_log(io.StringIO(header + "junk\n" * (inputs.MAX_PROBLEMS + 50)), trials=0)
        self.assertEqual(len(log.problems), inputs.MAX_PROBLEMS)
        self.assertEqual(log.problems[-1], (inputs.MAX_PROBLEMS + 1, "unrecognised line: 'junk'"))
        self.assertEqual(log.unlisted, 50)
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            self.assertEqual(inputs.report_log("a.log", log), inputs.BAD_INPUT)
        self.assertEqual(err.getvalue().splitlines()[-1], "a.log: and 50 more problems")


class ImageOutputs(unittest.TestCase):
    """Which names an image may be written to, and how it is written."""

    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)

    def test_an_input_is_never_written_over(self):
        for module, arguments, source in DRAWING_TOOLS:
            kept = self.folder / ("kept" + source.suffix)
            kept.write_bytes(source.read_bytes())
            (self.folder / "link.png").symlink_to(kept)
            os.link(kept, self.folder / "hard.png")
            cases = [("the input", kept, kept, None), ("another path to it", kept, self.folder / ".." /
                                                        self.folder.name / kept.name, None),
                     ("a symbolic link to it", kept, self.folder / "link.png", None),
                     ("a hard link to it", kept, self.folder / "hard.png", None),
                     ("standard input, from it", "-", kept, kept)]
            for name, given, image, stdin in cases:
                with self.subTest(module.__name__, output=name):
                    with contextlib.ExitStack() as files:
                        stream = files.enter_context(open(stdin)) if stdin else None
                        status, err = run_with(module, arguments(given, image), stdin=stream)
                    self.assertEqual((status, err), (inputs.REFUSED, "%s: not written: it is the input %s\n"
                                                     % (image, inputs.display_name(given))))
                    self.assertEqual(kept.read_bytes(), source.read_bytes())
            for path in self.folder.iterdir():
                path.unlink()

    def test_standard_output_that_is_an_input_is_refused(self):
        for module, args in TOOLS_AND_ARGUMENTS:
            with self.subTest(module.__name__):
                kept = self.folder / "kept"
                kept.write_bytes(args[0].read_bytes())
                with open(kept, "a") as stdout:
                    status, err = run_with(module, [kept], stdout=stdout)
                self.assertEqual((status, err), (inputs.REFUSED, "standard output: not written: it is the input %s\n"
                                                 % kept))
                self.assertEqual(kept.read_bytes(), args[0].read_bytes())

    def test_only_names_of_png_files_are_taken(self):
        for module, arguments, source in DRAWING_TOOLS:
            cases = [("x.pdf", "x.pdf: not written: the tools write PNG images only; name a .png file"),
                     ("x.svg", "x.svg: not written: the tools write PNG images only; name a .png file"),
                     ("x", "x: not written: the tools write PNG images only; name a .png file"),
                     ("-", "-: not written: an image goes to a file, not to standard output; name a .png file")]
            for name, message in cases:
                with self.subTest(module.__name__, name=name):
                    image = name if name == "-" else str(self.folder / name)
                    message = message.replace(name + ":", image + ":", 1)
                    self.assertEqual(run_with(module, arguments(source, image)), (inputs.REFUSED, message + "\n"))
            self.assertEqual(list(self.folder.iterdir()), [])
            # Any case of the name's end, and a device whatever its name.
            for image in (self.folder / "x.PNG", os.devnull):
                with self.subTest(module.__name__, name=image):
                    self.assertEqual(run_with(module, arguments(source, image))[0], 0)
            (self.folder / "x.PNG").unlink()

    def test_a_full_device_is_one_line(self):
        for module, arguments, source in DRAWING_TOOLS:
            with self.subTest(module.__name__):
                self.assertEqual(run_with(module, arguments(source, "/dev/full")),
                                 (inputs.CANNOT_WRITE, "/dev/full: cannot write: No space left on device\n"))

    def write(self, path, content, failure=None):
        """plotting.write_whole of content into path, failing with failure after a part."""
        def write(target):
            target.write(content[:3])
            if failure:
                raise failure
            target.write(content[3:])

        plotting.write_whole(str(path), write)

    def test_an_image_replaces_the_file_whole_or_not_at_all(self):
        image = self.folder / "run.png"
        image.write_bytes(b"the old image")
        image.chmod(0o640)
        self.write(image, b"the new image")
        self.assertEqual((image.read_bytes(), stat.S_IMODE(image.stat().st_mode)), (b"the new image", 0o640))
        for failure in (OSError(errno.ENOSPC, "No space left on device"), KeyboardInterrupt()):
            with self.subTest(failure=type(failure).__name__):
                with self.assertRaises((inputs.CannotWrite, KeyboardInterrupt)) as raised:
                    self.write(image, b"a third image", failure)
                if isinstance(failure, OSError):
                    self.assertEqual(raised.exception.args, (str(image), failure))
                self.assertEqual(image.read_bytes(), b"the new image")
                self.assertEqual(os.listdir(self.folder), ["run.png"])

    def test_a_new_image_and_one_through_a_link(self):
        mask = os.umask(0o027)
        self.addCleanup(os.umask, mask)
        (self.folder / "link.png").symlink_to("runs/7.png")
        (self.folder / "runs").mkdir()
        self.write(self.folder / "link.png", b"image 7")
        self.write(self.folder / "new.png", b"new image")
        self.assertEqual(os.readlink(self.folder / "link.png"), "runs/7.png")
        self.assertEqual((self.folder / "runs" / "7.png").read_bytes(), b"image 7")
        self.assertEqual(stat.S_IMODE((self.folder / "new.png").stat().st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.folder)), ["link.png", "new.png", "runs"])


def entry(name, cpu_time=100.0, iterations=10, **extra):
    record = {"name": name, "run_name": name, "run_type": "iteration", "iterations": iterations,
              "real_time": cpu_time, "cpu_time": cpu_time, "time_unit": "ns"}
    record.update(extra)
    return record


def load(*entries):
    """The double medians of a study output of entries."""
    return inputs.load_study(json.dumps({"benchmarks": list(entries)}))["double"]


class WhatMethodsAre(unittest.TestCase):
    CONTEXT = {"families": "drain=engineered,odd_plain=engineered,std_pop_heap=standard_library,slow=plain",
               "plain_forms": "drain=slow,odd_plain=slow", "counterparts": "drain=std_pop_heap"}

    def test_the_context_says_and_the_fallback_reads_output_that_does_not(self):
        given, fallback = study_methods.Methods(self.CONTEXT), study_methods.Methods({"path": "Avx2"})
        # (method, family and plain form given, by the fallback)
        cases = [("odd_plain", ("engineered", "slow"), ("plain", "odd_plain_plain")),
                 ("slow", ("plain", "slow_plain"), ("engineered", "slow_plain")),
                 ("std_pop_heap", ("standard_library", "std_pop_heap_plain"), ("standard_library", None)),
                 ("pass", ("floor", None), ("floor", None)),
                 ("drain", ("engineered", "slow"), ("engineered", "drain_plain"))]
        for method, (family, plain), (old_family, old_plain) in cases:
            with self.subTest(method):
                self.assertEqual(given.family(method), family)
                self.assertEqual(fallback.family(method), old_family)
                if plain:
                    self.assertEqual(given.plain_form(method), plain)
                if old_plain:
                    self.assertEqual(fallback.plain_form(method), old_plain)
        self.assertEqual(given.counterparts, (("drain", "std_pop_heap"),))
        self.assertEqual(fallback.counterparts, study_methods.DEFAULT_COUNTERPARTS)
        self.assertEqual(given.of_family("engineered"), ["drain", "odd_plain"])
        self.assertEqual(fallback.of_family("engineered"), ["bottom_up", "top_down", "drain"])

    def test_a_context_entry_out_of_shape_is_refused(self):
        for entry, text in [("families", "drain"), ("counterparts", "drain=,x=y"), ("plain_forms", 3),
                            ("families", "=plain")]:
            with self.subTest(entry=entry, text=text):
                document = {"context": {entry: text}, "benchmarks": [{"name": "drain/rand15/16", "iterations": 1,
                                                                      "cpu_time": 1.0, "time_unit": "ns"}]}
                with self.assertRaisesRegex(inputs.StudyError, "context's '%s'" % entry):
                    inputs.load_study(json.dumps(document))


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
        # 1e999 is a number that JSON has, and reads as endless.
        cases = [("no iterations", entry("drain/four/10", iterations=0)),
                 ("a negative time", entry("drain/four/10", -5.0)),
                 ("a time of 0", entry("drain/four/10", 0.0)),
                 ("an endless time", entry("drain/four/10", "1e999")),
                 ("a negative count", entry("drain/four/10", moves_per_element=-1.0)),
                 ("an endless count", entry("drain/four/10", moves_per_element="1e999"))]
        for name, bad in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(inputs.StudyError, r"benchmark 1 \(drain/four/10\): impossible figures"):
                    inputs.load_study(json.dumps({"benchmarks": [entry("drain/four/10"), bad]}).replace('"1e999"',
                                                                                                       "1e999"))

    def test_numbers_that_json_has_not_are_refused_where_a_tool_uses_them(self):
        # Google Benchmark writes them; a figure that a tool uses must be finite.
        for constant in ("Infinity", "-Infinity", "NaN"):
            with self.subTest(constant):
                text = json.dumps({"benchmarks": [entry("drain/four/10"),
                                                  entry("drain/four/10", moves_per_element="X")]})
                with self.assertRaisesRegex(inputs.StudyError, r"benchmark 1 \(drain/four/10\): impossible figures"):
                    inputs.load_study(text.replace('"X"', constant))

    def test_a_spread_without_a_mean_is_read_past(self):
        # With repetitions, the cv of a count that is always 0 is NaN.
        cv = dict(entry("pass/four/10"), run_type="aggregate", aggregate_name="cv", moves_per_element="X")
        text = json.dumps({"benchmarks": [entry("pass/four/10"), cv]}).replace('"X"', "NaN")
        self.assertEqual(set(inputs.load_study(text)["double"]), {("pass", "four")})

    def test_aggregates_alone_are_read_by_their_medians(self):
        document = json.loads((DATA / "study.json").read_text())
        aggregates = [b for b in document["benchmarks"] if b["run_type"] == "aggregate"]
        self.assertTrue(aggregates)
        whole = inputs.load_study(json.dumps(document))["double"]
        alone = inputs.load_study(json.dumps({"benchmarks": aggregates}))["double"]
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


class BenchmarkNames(unittest.TestCase):
    ALL = ("double", "float", "int32", "uint64", "record", "string")

    def test_each_name_is_read_as_its_type_method_input_and_size(self):
        # (name, the study's types, what it reads as, or the refusal's words)
        fallback = study_names.FALLBACK_TYPES
        cases = [("bottom_up/rand31/16", fallback, ("double", "bottom_up", "rand31", 16)),
                 ("bottom_up/rand31/16", self.ALL, ("double", "bottom_up", "rand31", 16)),
                 ("float/bottom_up/rand31/16", self.ALL, ("float", "bottom_up", "rand31", 16)),
                 ("string/drain_leaf_search/organ/66666", self.ALL, ("string", "drain_leaf_search", "organ", 66666)),
                 ("float/bottom_up/rand31/16", fallback, "float is none of the study's types (double)"),
                 ("bits/bottom_up/rand31/16", self.ALL, "bits is none of the study's types"),
                 ("double/bottom_up/rand31/16", self.ALL, "a double's benchmark is named without its type"),
                 ("float/bottom_up/rand31", self.ALL, "is not named"),
                 ("float/bottom_up/rand31/16/2", self.ALL, "is not named"),
                 ("Float/bottom_up/rand31/16", self.ALL, "is not named"),
                 ("bottom_up/rand31/16_median", self.ALL, "is not named"),
                 (None, self.ALL, "is not named")]
        for name, types, expected in cases:
            with self.subTest(name=name, types=types):
                if isinstance(expected, tuple):
                    self.assertEqual(study_names.parse(name, types), expected)
                else:
                    with self.assertRaisesRegex(study_names.NameProblem, re.escape(expected)):
                        study_names.parse(name, types)

    def test_the_context_lists_the_types_and_output_without_them_is_of_double(self):
        self.assertEqual(study_names.types_of({"types": ",".join(self.ALL)}), self.ALL)
        for context in (None, {}, {"path": "Avx2"}):
            self.assertEqual(study_names.types_of(context), ("double",))
        for text in ("", "double,,float", "double,Float", 3, "double,double", "double float"):
            with self.subTest(text=text):
                with self.assertRaisesRegex(study_names.NameProblem, "context's 'types'"):
                    study_names.types_of({"types": text})
                document = {"context": {"types": text}, "benchmarks": [entry("drain/four/10")]}
                with self.assertRaisesRegex(inputs.StudyError, "context's 'types'"):
                    inputs.load_study(json.dumps(document))

    def test_a_study_is_read_type_by_type_in_the_studys_order(self):
        study = inputs.load_study((DATA / "study_types.json").read_text())
        self.assertEqual(list(study), ["double", "float", "string"])
        self.assertEqual(study.types, self.ALL)
        self.assertTrue(study.shows_types())
        self.assertEqual(study["float"][("leaf_search", "rand31")], {1000: {"ns": 8.0}})
        self.assertEqual(study["double"][("bottom_up", "rand15")], {1000: {"ns": 5.0}})
        self.assertNotIn(("drain_plain", "rand31"), study["float"])
        for type_name, medians in study.items():
            self.assertEqual(medians.type_name, type_name)
        # Output of the study before it measured other types, and a filtered
        # run of one type that is not double: only the first reads as it always did.
        old = inputs.load_study((DATA / "study.json").read_text())
        self.assertEqual((list(old), old.shows_types()), (["double"], False))
        document = json.loads((DATA / "study_types.json").read_text())
        document["benchmarks"] = [b for b in document["benchmarks"] if b["name"].startswith("float/")]
        self.assertTrue(inputs.load_study(json.dumps(document)).shows_types())

    def test_a_label_names_a_method_as_its_benchmarks_do(self):
        for type_name, method, text in (("double", "drain", "drain"), ("record", "leaf_search", "record/leaf_search")):
            with self.subTest(text):
                self.assertEqual(study_names.label(type_name, method), text)
                self.assertEqual(study_names.of_label(text), (type_name, method))


if __name__ == "__main__":
    unittest.main()
