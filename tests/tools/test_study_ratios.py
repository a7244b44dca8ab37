"""Tests of tools/study_ratios.py on saved study output."""

import contextlib
import io
import json
import pathlib
import re
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tools"))

import study_ratios  # noqa: E402
from plot_study import load  # noqa: E402


def double(text):
    """The double medians of study output text."""
    return load(text)["double"]


sys.path.insert(0, str(HERE))
from tool_run import run_tool  # noqa: E402

DATA = HERE / "data"


def entry(name, cpu_time):
    return {"name": name, "run_name": name, "run_type": "iteration", "iterations": 1,
            "cpu_time": cpu_time, "time_unit": "ns"}


class Ratios(unittest.TestCase):
    def test_each_method_over_its_standard_counterpart(self):
        document = {"benchmarks": [entry("bottom_up/rand15/100", 30.0), entry("std_make_heap/rand15/100", 60.0),
                                   entry("top_down/rand15/100", 90.0), entry("std_push_heap/rand15/100", 100.0),
                                   entry("drain/rand15/100", 70.0)]}
        rows = study_ratios.ratios(double(json.dumps(document)))
        self.assertEqual(rows, [("rand15", 100, [0.5, 0.9, None])])

    def test_fixture_rows_match_its_medians(self):
        medians = double((DATA / "study.json").read_text())
        rows = study_ratios.ratios(medians)
        self.assertEqual([(d, n) for d, n, _ in rows],
                         [("ascending", 16), ("ascending", 256), ("rand15", 16), ("rand15", 256)])
        for distribution, n, row in rows:
            for (ours, theirs), ratio in zip(study_ratios.pairs_of(medians), row):
                expected = medians[(ours, distribution)][n]["ns"] / medians[(theirs, distribution)][n]["ns"]
                self.assertAlmostEqual(ratio, expected)

    def test_the_pairs_are_the_counterparts_the_output_names(self):
        # A method the tool has never heard of, set against std_make_heap, and
        # no drain: the context alone says so.
        context = {"families": "bottom_up=engineered,leaf_search=engineered,std_make_heap=standard_library",
                   "counterparts": "bottom_up=std_make_heap,leaf_search=std_make_heap"}
        document = {"context": context,
                    "benchmarks": [entry("bottom_up/rand15/100", 30.0), entry("leaf_search/rand15/100", 45.0),
                                   entry("std_make_heap/rand15/100", 60.0), entry("drain/rand15/100", 7.0),
                                   entry("std_pop_heap/rand15/100", 7.0)]}
        given = load(json.dumps(document))
        medians = given["double"]
        self.assertEqual(study_ratios.pairs_of(medians),
                         [("bottom_up", "std_make_heap"), ("leaf_search", "std_make_heap")])
        self.assertEqual(study_ratios.ratios(medians), [("rand15", 100, [0.5, 0.75])])
        # Beside output that does not say, which has the first three pairs.
        old = load((DATA / "study.json").read_text())
        self.assertEqual(study_ratios.pairs_of(old, medians),
                         [("bottom_up", "std_make_heap"), ("top_down", "std_push_heap"),
                          ("drain", "std_pop_heap"), ("leaf_search", "std_make_heap")])
        self.assertEqual({row[0] for row in study_ratios.side_by_side([old, given])},
                         {"bottom_up", "top_down", "drain", "leaf_search"})

    def test_prints_a_table_and_fails_on_bad_input(self):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            self.assertEqual(study_ratios.main([str(DATA / "study.json")]), 0)
            self.assertEqual(study_ratios.main([str(DATA / "study_cut.json")]), 1)
        self.assertEqual(len(out.getvalue().splitlines()), 5)
        self.assertIn("study_cut.json: not JSON", err.getvalue())


    def test_one_build_prints_each_ratio_under_its_heading_and_grid_keeps_its_sizes(self):
        # A ratio of its own in every cell, and a size that --grid drops.
        times = {"bottom_up/rand15/1024": 10.0, "std_make_heap/rand15/1024": 40.0,
                 "top_down/rand15/1024": 30.0, "std_push_heap/rand15/1024": 60.0,
                 "drain/rand15/1024": 90.0, "std_pop_heap/rand15/1024": 45.0,
                 "bottom_up/four/100": 10.0, "std_make_heap/four/100": 10.0}
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "study.json"
            path.write_text(study(times))
            cases = [([], [("four", "100", {"bottom_up/std_make_heap": "1.000", "top_down/std_push_heap": "-",
                                             "drain/std_pop_heap": "-"}),
                           ("rand15", "1024", {"bottom_up/std_make_heap": "0.250", "top_down/std_push_heap": "0.500",
                                               "drain/std_pop_heap": "2.000"})]),
                     (["--grid"], [("rand15", "1024", {"bottom_up/std_make_heap": "0.250",
                                                       "top_down/std_push_heap": "0.500",
                                                       "drain/std_pop_heap": "2.000"})])]
            for options, expected in cases:
                with self.subTest(options=options):
                    status, out, err = run_tool(study_ratios, path, *options)
                    self.assertEqual((status, err), (0, ""))
                    headings, *lines = [line.split() for line in out.splitlines()]
                    self.assertEqual(headings[:2], ["input", "n"])
                    self.assertEqual([(line[0], line[1], dict(zip(headings[2:], line[2:]))) for line in lines],
                                     expected)

    def test_nothing_to_compare(self):
        document = json.loads((DATA / "study.json").read_text())
        ours = [b for b in document["benchmarks"] if not b["run_name"].startswith("std_")]
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "ours.json"
            path.write_text(json.dumps({"benchmarks": ours}))
            # The arguments, and the file that has nothing to compare.
            cases = [([path], path), ([DATA / "study.json", "--grid"], DATA / "study.json"),
                     ([path, DATA / "study.json"], path), ([DATA / "study.json", path], path)]
            for arguments, culprit in cases:
                with self.subTest(arguments=[getattr(a, "name", a) for a in arguments]):
                    status, out, err = run_tool(study_ratios, *arguments)
                    self.assertEqual((status, out), (1, ""))
                    self.assertRegex(err, r"^%s: nothing to compare: no input and size where both methods"
                                          r" of a pair ran \(bottom_up and std_make_heap, .*\)\n$"
                                     % re.escape(str(culprit)))


def study(times):
    """Study JSON, as text, of {name: cpu_time}."""
    return json.dumps({"benchmarks": [entry(name, t) for name, t in times.items()]})


class SideBySide(unittest.TestCase):
    # Two builds: the first measured two sizes, the second one of them, and
    # its bottom-up build is behind at 1024.
    FIRST = {"bottom_up/rand15/1024": 20.0, "std_make_heap/rand15/1024": 80.0,
             "bottom_up/rand15/100": 50.0, "std_make_heap/rand15/100": 100.0,
             "drain/four/1024": 30.0, "std_pop_heap/four/1024": 60.0}
    SECOND = {"bottom_up/rand15/1024": 90.0, "std_make_heap/rand15/1024": 60.0,
              "drain/four/1024": 10.0, "std_pop_heap/four/1024": 40.0}

    def builds(self):
        return [load(study(self.FIRST)), load(study(self.SECOND))]

    def test_rows_pair_each_cell_across_builds_method_by_method(self):
        rows = study_ratios.side_by_side(self.builds())
        self.assertEqual(rows, [("bottom_up", "rand15", 100, [0.5, None]),
                                ("bottom_up", "rand15", 1024, [0.25, 1.5]),
                                ("drain", "four", 1024, [0.5, 0.25])])
        self.assertEqual([r[:3] for r in study_ratios.side_by_side(self.builds(), study_ratios.GRID_SIZES)],
                         [("bottom_up", "rand15", 1024), ("drain", "four", 1024)])

    def test_worst_ratio_and_cells_behind_per_build(self):
        rows = study_ratios.side_by_side(self.builds())
        self.assertEqual(study_ratios.worst(rows, 0),
                         {"bottom_up": (0.5, "rand15", 100, 0, 2), "drain": (0.5, "four", 1024, 0, 1)})
        self.assertEqual(study_ratios.worst(rows, 1),
                         {"bottom_up": (1.5, "rand15", 1024, 1, 1), "drain": (0.25, "four", 1024, 0, 1)})

    def test_a_ratio_of_1_or_more_is_behind(self):
        for ratio, behind in ((0.999, 0), (1.0, 1), (1.5, 1)):
            with self.subTest(ratio=ratio):
                rows = [("drain", "four", 1024, [ratio]), ("drain", "four", 4096, [0.5])]
                self.assertEqual(study_ratios.worst(rows, 0)["drain"][3:], (behind, 2))

    def test_grid_is_every_second_power_of_two_from_2_to_10_to_2_to_22_and_66666(self):
        self.assertEqual(study_ratios.GRID_SIZES, (1024, 4096, 16384, 65536, 262144, 1048576, 4194304, 66666))

    def test_each_build_is_named_by_the_end_of_its_path_that_tells_it_apart(self):
        cases = [(["libstdc++.json", "libc++.json"], ["libstdc++", "libc++"]),
                 (["d1/run.json", "d2/run.json"], ["d1/run", "d2/run"]),
                 (["/a/x/run.json", "/b/x/run.json", "c/run.json", "out"], ["a/x/run", "b/x/run", "c/run", "out"]),
                 (["x/run.json", "run.json"], ["x/run", "run"]),
                 (["run.json", "./run.json"], ["run", "run"]),
                 (["-", "x.json"], ["-", "x"])]
        for paths, names in cases:
            with self.subTest(paths=paths):
                self.assertEqual(study_ratios.build_names(paths), names)

    def test_prints_both_builds_named_after_their_files(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, times in (("libstdc++.json", self.FIRST), ("libc++.json", self.SECOND)):
                path = pathlib.Path(folder) / name
                path.write_text(study(times))
                paths.append(str(path))
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(study_ratios.main(["--grid"] + paths), 0)
        lines = out.getvalue().splitlines()
        self.assertEqual(lines[0].split(), ["method", "input", "n", "libstdc++", "libc++"])
        self.assertEqual(lines[1].split(), ["bottom_up", "rand15", "1024", "0.250", "1.500"])
        self.assertEqual(lines[2].split(), ["drain", "four", "1024", "0.500", "0.250"])
        self.assertNotIn("100 ", out.getvalue())
        self.assertIn("  libc++    bottom_up  1.500 (rand15, 1024); 1 of 1", lines)


class Types(unittest.TestCase):
    """study_types.json: double, float and string, each on rand31 at 1000."""
    PATH = DATA / "study_types.json"

    def test_one_build_has_a_type_column(self):
        status, out, err = run_tool(study_ratios, self.PATH)
        self.assertEqual((status, err), (0, ""))
        lines = [line.split() for line in out.splitlines()]
        self.assertEqual(lines[0][:3], ["type", "input", "n"])
        self.assertEqual(lines[4:], [["float", "rand31", "1000", "0.500", "0.500", "1.500"],
                                     ["string", "rand31", "1000", "0.500", "0.250", "-"]])

    def test_parts_of_one_run_read_as_one_build(self):
        document = json.loads(self.PATH.read_text())
        whole = run_tool(study_ratios, self.PATH)
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for number, kept in enumerate((lambda n: "/" in n, lambda n: "/" not in n)):
                paths.append(pathlib.Path(folder) / ("part%d.json" % number))
                paths[-1].write_text(json.dumps(dict(document, benchmarks=[
                    b for b in document["benchmarks"] if kept(b["run_name"].split("/rand31/")[0])])))
            self.assertEqual(run_tool(study_ratios, "--parts", *paths), whole)
            status, out, err = run_tool(study_ratios, "--parts", paths[0], paths[0])
        self.assertEqual((status, out), (1, ""))
        self.assertRegex(err, r"^%s: it measures .* again\n$" % re.escape(str(paths[0])))

    def test_side_by_side_names_each_types_methods_as_their_benchmarks_do(self):
        builds = [load(self.PATH.read_text()), load((DATA / "study.json").read_text())]
        rows = study_ratios.side_by_side(builds)
        self.assertIn(("float/drain", "rand31", 1000, [1.5, None]), rows)
        self.assertEqual([row[0] for row in rows if "/" in row[0]],
                         ["float/bottom_up", "float/leaf_search", "float/drain", "string/bottom_up",
                          "string/leaf_search"])
        status, out, _ = run_tool(study_ratios, self.PATH, DATA / "study.json")
        self.assertEqual(status, 0)
        self.assertIn("  study_types float/drain        1.500 (rand31, 1000); 1 of 1", out.splitlines())


if __name__ == "__main__":
    unittest.main()
