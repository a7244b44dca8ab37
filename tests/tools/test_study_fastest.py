"""Tests of tools/study_fastest.py on made-up study output of several types."""

import json
import pathlib
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tools"))
sys.path.insert(0, str(HERE))

import study_fastest  # noqa: E402
from study_methods import JOBS, Methods  # noqa: E402
from tool_run import run_tool  # noqa: E402

DATA = HERE / "data"
# study_types.json: on rand31, double's fastest build is bottom_up, float's
# bottom_up and leaf_search alike, string's leaf_search; float's fastest
# drain is std_pop_heap, string's drain_plain, and string has no
# std_pop_heap; double at 64 has no drain, and on rand15 a build faster than
# any on rand31.
TYPES = DATA / "study_types.json"


def entry(name, cpu_time):
    return {"name": name, "run_name": name, "run_type": "iteration", "iterations": 1, "cpu_time": cpu_time,
            "time_unit": "ns"}


class Fastest(unittest.TestCase):
    def test_each_type_and_size_has_its_fastest_build_and_drain(self):
        status, out, err = run_tool(study_fastest, TYPES, "--markdown")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "| type | n | fastest build | vs std_make_heap | fastest drain | vs std_pop_heap |",
            "|---|---:|---|---:|---|---:|",
            "| double | 64 | `bottom_up` | 0.50 | - | - |",
            "| double | 1000 | `bottom_up` | 0.50 | `drain` | 0.50 |",
            "| float | 1000 | `bottom_up` = `leaf_search` | 0.50 | `std_pop_heap` (standard library; best engineered:"
            " `drain`, 1.50 times as long) | 1.00 |",
            "| string | 1000 | `leaf_search` | 0.25 | `drain_plain` (plain; best engineered: `drain`, 1.33 times as"
            " long) | no std_pop_heap |"])

    def test_another_input_is_read_alone(self):
        status, out, _ = run_tool(study_fastest, TYPES, "--input", "rand15")
        self.assertEqual(status, 0)
        self.assertEqual([line.split() for line in out.splitlines()[1:]],
                         [["double", "1000", "bottom_up", "no", "std_make_heap", "-", "-"]])

    def test_plain_table_has_the_markdown_tables_cells(self):
        markdown = run_tool(study_fastest, TYPES, "--markdown")[1].splitlines()
        text = run_tool(study_fastest, TYPES)[1].splitlines()
        self.assertEqual(len(text), len(markdown) - 1)
        for plain, marked in zip(text, markdown[:1] + markdown[2:]):
            cells = [c.strip().replace("`", "") for c in marked.strip("|").split("|")]
            self.assertEqual(" ".join(plain.split()), " ".join(cells))

    def test_jobs_follow_the_context_and_the_fallback(self):
        context = json.loads(TYPES.read_text())["context"]
        # (method, its job by the context, by the fallback)
        cases = [("bottom_up", "build", "build"), ("leaf_search", "build", "build"), ("drain", "drain", "drain"),
                 ("drain_plain", "drain", "drain"), ("bottom_up_plain", "build", "build"),
                 ("std_pop_heap", "drain", "drain"), ("std_make_heap", "build", "build"),
                 ("std_push_heap", "build", "build"), ("pass", None, None)]
        for method, given, fallback in cases:
            with self.subTest(method):
                self.assertEqual(Methods(context).job(method), given)
                self.assertEqual(Methods().job(method), fallback)
        self.assertEqual([job for job, _ in JOBS], ["build", "drain"])

    def test_the_context_says_which_methods_drain(self):
        # A drain the tools have never heard of, set against std_pop_heap, and
        # its plain form: both drain, so neither is the fastest build.
        context = {"families": "sink=engineered,sink_slowly=plain,std_pop_heap=standard_library,"
                               "bottom_up=engineered,std_make_heap=standard_library",
                   "plain_forms": "sink=sink_slowly", "counterparts": "sink=std_pop_heap,bottom_up=std_make_heap"}
        times = {"sink": 3.0, "sink_slowly": 2.0, "std_pop_heap": 4.0, "bottom_up": 8.0, "std_make_heap": 10.0}
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "study.json"
            path.write_text(json.dumps({"context": context,
                                        "benchmarks": [entry("%s/rand31/1" % m, t) for m, t in times.items()]}))
            status, out, _ = run_tool(study_fastest, path, "--markdown")
        self.assertEqual(status, 0)
        self.assertEqual(out.splitlines()[2], "| double | 1 | `bottom_up` | 0.80 | `sink_slowly` (plain; best"
                                              " engineered: `sink`, 1.50 times as long) | 0.50 |")

    def test_old_output_reads_as_double(self):
        document = json.loads((DATA / "study.json").read_text())
        for b in document["benchmarks"]:
            b["run_name"] = b["run_name"].replace("/rand15/", "/rand31/")
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "study.json"
            path.write_text(json.dumps(document))
            status, out, _ = run_tool(study_fastest, path)
        self.assertEqual(status, 0)
        self.assertEqual([line.split()[:2] for line in out.splitlines()[1:]], [["double", "16"], ["double", "256"]])

    def test_parts_of_one_run_read_as_one(self):
        document = json.loads(TYPES.read_text())
        by_type = lambda b: b["run_name"].startswith(("float/", "string/"))  # noqa: E731
        halves = [[b for b in document["benchmarks"] if by_type(b) == half] for half in (True, False)]
        whole = run_tool(study_fastest, TYPES, "--markdown")
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for number, benchmarks in enumerate(halves + [halves[1][:1]]):
                paths.append(pathlib.Path(folder) / ("part%d.json" % number))
                paths[-1].write_text(json.dumps(dict(document, benchmarks=benchmarks)))
            other = pathlib.Path(folder) / "other.json"
            other.write_text(json.dumps(dict(document, context=dict(document["context"], types="double,float"),
                                             benchmarks=halves[1])))
            self.assertEqual(run_tool(study_fastest, paths[0], paths[1], "--markdown"), whole)
            # (parts, the part reported, what is said of it)
            cases = [((paths[0], paths[1], paths[2]), paths[2], "measures "),
                     ((paths[0], other), other, "not the same build")]
            for parts, named, said in cases:
                with self.subTest(named.name):
                    status, out, err = run_tool(study_fastest, *parts)
                    self.assertEqual((status, out), (1, ""))
                    self.assertTrue(err.startswith("%s: it " % named), err)
                    self.assertIn(said, err)

    def test_an_input_without_builds_or_drains_is_reported(self):
        status, out, err = run_tool(study_fastest, DATA / "study.json")
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, "%s: no build or drain ran on rand31 (it holds ascending, rand15)\n"
                         % (DATA / "study.json"))
        status, out, err = run_tool(study_fastest, DATA / "study_cut.json")
        self.assertEqual((status, out), (1, ""))
        self.assertIn("not JSON", err)


if __name__ == "__main__":
    unittest.main()
