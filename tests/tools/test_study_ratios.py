"""Tests of tools/study_ratios.py on saved study output."""

import contextlib
import io
import json
import pathlib
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tools"))

import study_ratios  # noqa: E402
from plot_study import load  # noqa: E402

DATA = HERE / "data"


def entry(name, cpu_time):
    return {"name": name, "run_name": name, "run_type": "iteration", "iterations": 1,
            "cpu_time": cpu_time, "time_unit": "ns"}


class Ratios(unittest.TestCase):
    def test_each_method_over_its_standard_counterpart(self):
        document = {"benchmarks": [entry("bottom_up/rand15/100", 30.0), entry("std_make_heap/rand15/100", 60.0),
                                   entry("top_down/rand15/100", 90.0), entry("std_push_heap/rand15/100", 100.0),
                                   entry("drain/rand15/100", 70.0)]}
        rows = study_ratios.ratios(load(json.dumps(document)))
        self.assertEqual(rows, [("rand15", 100, [0.5, 0.9, None])])

    def test_fixture_rows_match_its_medians(self):
        medians = load((DATA / "study.json").read_text())
        rows = study_ratios.ratios(medians)
        self.assertEqual([(d, n) for d, n, _ in rows],
                         [("ascending", 16), ("ascending", 256), ("rand15", 16), ("rand15", 256)])
        for distribution, n, row in rows:
            for (ours, theirs), ratio in zip(study_ratios.PAIRS, row):
                expected = medians[(ours, distribution)][n]["ns"] / medians[(theirs, distribution)][n]["ns"]
                self.assertAlmostEqual(ratio, expected)

    def test_prints_a_table_and_fails_on_bad_input(self):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            self.assertEqual(study_ratios.main([str(DATA / "study.json")]), 0)
            self.assertEqual(study_ratios.main([str(DATA / "study_cut.json")]), 1)
        self.assertEqual(len(out.getvalue().splitlines()), 5)
        self.assertIn("study_cut.json: not JSON", err.getvalue())


if __name__ == "__main__":
    unittest.main()
