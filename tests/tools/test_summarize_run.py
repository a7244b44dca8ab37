"""Tests of tools/summarize_run.py on saved logs."""

import io
import os
import pathlib
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tools"))
sys.path.insert(0, str(HERE))

import summarize_run  # noqa: E402
from png_check import png_size  # noqa: E402
from tool_run import run_tool  # noqa: E402

DATA = HERE / "data"


def row(stdout, method):
    """The figures of method's row in the summary table."""
    for line in stdout.splitlines():
        if line.startswith(method + " "):
            return line.split()[1:]
    raise AssertionError("no row for %s in:\n%s" % (method, stdout))


class GoodLog(unittest.TestCase):
    def test_summarizes_each_method_and_exits_zero(self):
        status, out, err = run_tool(summarize_run, DATA / "good.log")
        self.assertEqual((status, err), (0, ""))
        self.assertIn("66666 elements per heap", out)
        bottom = [float(x) for x in row(out, "bottom-Up")]
        top = [float(x) for x in row(out, "top-down")]
        for figures in (bottom, top):
            trials, low, median, mean, high, spread, failed = figures
            self.assertEqual((trials, failed), (115, 0))
            self.assertTrue(low <= median <= high and low <= mean <= high and spread > 0)
        # The first trial's times, from the file.
        self.assertLessEqual(bottom[1], 0.723805)
        self.assertIn("median top-down / median bottom-Up: %.3f" % (top[2] / bottom[2]), out)

    def test_figures_match_a_hand_computed_log(self):
        log = "".join(["testing two building method of heapsort, #example =66666\n",
                       "bottom-Up building: 1ms\n", "top-down building: 2ms\n",
                       "bottom-Up building: 2ms\n", "top-down building: 4ms\n",
                       "bottom-Up building: 6ms\n", "top-down building: 3ms\n"])
        run = summarize_run.parse(io.StringIO(log), expected_trials=3)
        self.assertEqual(run.problems, [])
        self.assertEqual(summarize_run.describe(run.times["bottom-Up"]), (3, 1, 2, 3, 6, 2.6457513110645907))
        self.assertEqual(summarize_run.describe(run.times["top-down"])[:5], (3, 2, 3, 3, 4))

    def test_reads_every_time_the_program_can_print(self):
        # The program prints a float as a stream does by default: six
        # significant digits, an exponent for the smallest, and 0 for a build
        # that the counter saw take no time at all.
        cases = [("0", 0.0), ("1e-05", 1e-05), ("0.000152631", 0.000152631), ("1234.57", 1234.57)]
        header = "testing two building method of heapsort, #example =66666\n"
        for text, value in cases:
            with self.subTest(text=text):
                log = header + "bottom-Up building: %sms\ntop-down building: %sms\n" % (text, text)
                run = summarize_run.parse(io.StringIO(log), expected_trials=1)
                self.assertEqual(run.problems, [])
                self.assertEqual(run.times, {"bottom-Up": [value], "top-down": [value]})

    def test_reads_windows_line_ends(self):
        text = (DATA / "good.log").read_text().replace("\n", "\r\n")
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "crlf.log"
            path.write_bytes(text.encode())
            self.assertEqual(run_tool(summarize_run, path)[:2], run_tool(summarize_run, DATA / "good.log")[:2])

    def test_plot_is_a_real_image(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "run.png")
            status, _, err = run_tool(summarize_run, DATA / "good.log", "--plot", path)
            self.assertEqual((status, err), (0, ""))
            width, height = png_size(path)
            self.assertGreater(width, height)


class BadLogs(unittest.TestCase):
    def test_build_failed_lines_are_counted_per_method(self):
        status, out, err = run_tool(summarize_run, DATA / "failed.log")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(row(out, "bottom-Up")[-1], "1")
        self.assertEqual(row(out, "top-down")[-1], "1")
        self.assertEqual(row(out, "bottom-Up")[0], "115")

    def test_a_truncated_log_is_summarized_as_far_as_it_goes(self):
        status, out, err = run_tool(summarize_run, DATA / "truncated.log")
        self.assertEqual(status, 1)
        self.assertEqual(err, "%s:82: the log ends in the middle of this line, after 40 of 115 "
                              "trials: 'bottom-Up bu'\n" % (DATA / "truncated.log"))
        self.assertEqual(row(out, "bottom-Up")[0], "40")
        self.assertEqual(row(out, "top-down")[0], "40")

    def test_a_run_that_stops_between_lines_is_reported_too(self):
        log = "testing two building method of heapsort, #example =66666\nbottom-Up building: 1ms\n"
        run = summarize_run.parse(io.StringIO(log))
        self.assertEqual(run.problems, [(3, "the run ends after 0 of 115 trials")])
        self.assertEqual(run.times["bottom-Up"], [1.0])

    def test_unknown_lines_are_reported_with_their_numbers_and_the_rest_is_kept(self):
        status, out, err = run_tool(summarize_run, DATA / "malformed.log")
        self.assertEqual(status, 1)
        name = DATA / "malformed.log"
        self.assertEqual(err, "%s:11: unrecognised line: 'top-down building: 1.2 ms'\n"
                              "%s:12: unrecognised line: 'Segmentation fault'\n" % (name, name))
        self.assertEqual(row(out, "bottom-Up")[0], "115")
        self.assertEqual(row(out, "top-down")[0], "115")

    def test_damaged_lines_in_a_log_of_its_own(self):
        cases = [
            ("bottom-Up building: 1ms\n", 1, "expected the header line, found 'bottom-Up building: 1ms'"),
            ("top-down building: 1ms\n", 2, "expected a bottom-Up timing line, found 'top-down building: 1ms'"),
            ("bottom-Up building: -1ms\n", 2, "not a time in milliseconds: '-1'"),
            ("bottom-Up building: nanms\n", 2, "not a time in milliseconds: 'nan'"),
            ("build failed!\n", 2, "unrecognised line: 'build failed!'"),
        ]
        header = "testing two building method of heapsort, #example =66666\n"
        for line, number, message in cases:
            with self.subTest(line=line):
                text = line if number == 1 else header + line
                run = summarize_run.parse(io.StringIO(text), expected_trials=0)
                self.assertIn((number, message), run.problems)

    def test_a_missing_file_is_reported(self):
        status, _, err = run_tool(summarize_run, DATA / "no_such.log")
        self.assertEqual(status, 2)
        self.assertIn("no_such.log: cannot read", err)


if __name__ == "__main__":
    unittest.main()
