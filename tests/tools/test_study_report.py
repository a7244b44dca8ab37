"""Tests of tools/study_report.py on made-up and saved study output."""

import json
import pathlib
import re
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tools"))
sys.path.insert(0, str(HERE))

import study_report  # noqa: E402
from study_methods import Methods  # noqa: E402
from png_check import png_size  # noqa: E402
from tool_run import run_tool  # noqa: E402

DATA = HERE / "data"
# The columns of output that does not say what its methods are.
RATIOS = study_report.columns(Methods())
FLOOR_RATIOS = study_report.floor_columns(Methods())


def entry(name, cpu_time, **counters):
    record = {"name": name, "run_name": name, "run_type": "iteration", "iterations": 1,
              "cpu_time": cpu_time, "time_unit": "ns"}
    record.update({c + "_per_element": v for c, v in counters.items()})
    return record


# Made-up times, chosen so that every ratio is a round number.
TIMES = {"bottom_up_plain": 40.0, "top_down_plain": 160.0, "drain_plain": 500.0,
         "bottom_up": 10.0, "top_down": 30.0, "drain": 250.0}


class Report(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        benchmarks = [entry("%s/rand15/100" % m, t) for m, t in TIMES.items()]
        # A second input where only the engineered methods ran.
        benchmarks += [entry("bottom_up/four/64", 8.0), entry("top_down/four/64", 16.0)]
        # Counted methods on a third, one of them without exchanges.
        benchmarks += [entry("drain/equal/10", 50.0, comparisons=2.5, exchanges=1.0, moves=3.0),
                       entry("std_pop_heap/equal/10", 70.0, comparisons=1.5, moves=4.25),
                       entry("drain/equal/20", 1.0, comparisons=9.0, exchanges=9.0, moves=9.0)]
        self.path = pathlib.Path(self.folder.name) / "study.json"
        self.path.write_text(json.dumps({"benchmarks": benchmarks}))

    def test_every_ratio_of_every_input_and_size(self):
        status, out, err = run_tool(study_report, self.path)
        self.assertEqual((status, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(len(lines), 5)
        for heading, _, _ in RATIOS:
            self.assertIn(heading, lines[0])
        # Top-down over bottom-up: 4 plain, 3 engineered; engineered over
        # plain: 0.25, 0.1875 and 0.5.
        self.assertEqual(lines[3].split(), ["four", "64", "-", "2.00", "-", "-", "-"])
        self.assertEqual(lines[4].split(), ["rand15", "100", "4.00", "3.00", "0.25", "0.19", "0.50"])

    def test_markdown_table(self):
        status, out, _ = run_tool(study_report, self.path, "--markdown")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(lines[1], "|---|---:|" + "---:|" * len(RATIOS))
        self.assertEqual(lines[5], "| rand15 | 100 | 4.00 | 3.00 | 0.25 | 0.19 | 0.50 |")

    def test_counts_of_every_method_on_one_input_and_size(self):
        status, out, err = run_tool(study_report, self.path, "--counts", "equal/10")
        self.assertEqual((status, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(lines[0].split(), ["method", "ns", "comparisons", "exchanges", "moves"])
        self.assertEqual([line.split() for line in lines[1:]],
                         [["drain", "5", "2.5", "1", "3"], ["std_pop_heap", "7", "1.5", "-", "4.25"]])
        status, out, _ = run_tool(study_report, self.path, "--counts", "equal/10", "--markdown")
        self.assertEqual(out.splitlines()[3], "| `std_pop_heap` | 7 | 1.5 | - | 4.25 |")

    def test_counts_take_an_input_in_the_studys_spelling_and_a_size_in_digits(self):
        for text in ("rand15/ 16", "rand15/16 ", " rand15/16", "rand15 /16", "/16", "rand15/", "rand15/1e3",
                     "rand15/\u0661\u0666", "Rand15/16", "rand15/16/2", "rand15"):
            with self.subTest(text=text):
                status, out, err = run_tool(study_report, self.path, "--counts", text)
                self.assertEqual((status, out), (2, ""))
                self.assertIn("argument --counts: %r is not INPUT/N, such as rand31/66666" % text, err)

    def test_text_and_markdown_tables_have_the_same_headings(self):
        for options in ([], ["--floor"], ["--counts", "equal/10"]):
            with self.subTest(options=options):
                text = run_tool(study_report, self.path, *options)[1].splitlines()[0]
                markdown = run_tool(study_report, self.path, "--markdown", *options)[1].splitlines()[0]
                # Text headings stand two spaces apart or more, as some hold one.
                self.assertEqual([h.strip() for h in markdown.strip("|").split("|")], re.split(r"\s{2,}", text.strip()))

    def test_counts_keep_their_columns_beside_long_names(self):
        self.path.write_text(json.dumps({"benchmarks": [
            entry("drain/rand31/8", 80.0, comparisons=3.0), entry("drain_leaf_search_plain/rand31/8", 9.0e3)]}))
        status, out, _ = run_tool(study_report, self.path, "--counts", "rand31/8")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(len({len(line) for line in lines}), 1, out)
        self.assertEqual(lines[2].split(), ["drain_leaf_search_plain", "1.12e+03", "-", "-", "-"])

    def test_counts_where_nothing_ran(self):
        status, out, err = run_tool(study_report, self.path, "--counts", "equal/11")
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, "%s: no method ran on equal at n = 11\n" % self.path)

    def test_plot_is_a_real_image(self):
        image = pathlib.Path(self.folder.name) / "report.png"
        status, _, err = run_tool(study_report, self.path, "--plot", image)
        self.assertEqual((status, err), (0, ""))
        width, height = png_size(image)
        self.assertGreater(width, height)

    def test_each_panel_draws_its_own_ratio(self):
        rows = study_report.ratios(study_report.load_study_file(self.path)["double"])
        figure = study_report.draw(rows, RATIOS)
        panels = {panel.get_title(): panel for panel in figure.axes if panel.get_title()}
        self.assertEqual(list(panels), [heading for heading, _, _ in RATIOS])
        for index, (heading, _, _) in enumerate(RATIOS):
            with self.subTest(heading):
                drawn = {line.get_label(): list(zip(line.get_xdata(), line.get_ydata()))
                         for line in panels[heading].get_lines() if not line.get_label().startswith("_")}
                expected = {}
                for distribution, n, row in rows:
                    if row[index] is not None:
                        expected.setdefault(distribution, []).append((n, row[index]))
                self.assertEqual(drawn, expected)
                self.assertTrue(drawn)

    def test_the_legend_names_every_input_drawn(self):
        # Only rand15 has the plain methods, which the first panel divides.
        figure = study_report.draw(study_report.ratios(study_report.load_study_file(self.path)["double"]), RATIOS)
        (legend,) = [panel.get_legend() for panel in figure.axes if panel.get_legend()]
        self.assertEqual([text.get_text() for text in legend.get_texts()], ["four", "rand15"])

    def test_one_size_sets_the_inputs_side_by_side(self):
        rows = [("four", 64, [None, 2.0, None, None, None]), ("rand15", 64, [4.0, 3.0, 0.25, 0.1875, 0.5])]
        figure = study_report.draw(rows, RATIOS)
        panels = [panel for panel in figure.axes if panel.get_title()]
        for index, panel in enumerate(panels):
            with self.subTest(panel.get_title()):
                self.assertEqual((panel.get_xscale(), panel.get_xlabel()), ("linear", "input, n = 64"))
                self.assertEqual([t.get_text() for t in panel.get_xticklabels()], ["four", "rand15"])
                drawn = {line.get_label(): (list(line.get_xdata()), list(line.get_ydata()))
                         for line in panel.get_lines() if not line.get_label().startswith("_")}
                self.assertEqual(drawn, {d: ([place], [row[index]]) for place, (d, _, row) in enumerate(rows)
                                         if row[index] is not None})

    def test_an_input_has_its_colour_whatever_inputs_are_drawn_with_it(self):
        rows = study_report.ratios(study_report.load_study_file(self.path)["double"])

        def colours(kept):
            figure = study_report.draw([row for row in rows if row[0] in kept], RATIOS)
            return {line.get_label(): line.get_color() for line in figure.axes[1].get_lines()
                    if not line.get_label().startswith("_")}

        both = colours({"four", "rand15"})
        self.assertEqual(set(both), {"four", "rand15"})
        self.assertNotEqual(both["four"], both["rand15"])
        self.assertEqual(colours({"rand15"}), {"rand15": both["rand15"]})
        self.assertEqual(colours({"four"}), {"four": both["four"]})

    def test_markdown_tables_have_a_cell_for_every_heading_on_every_line(self):
        for options in (["--markdown"], ["--counts", "equal/10", "--markdown"]):
            with self.subTest(options=options):
                status, out, _ = run_tool(study_report, self.path, *options)
                self.assertEqual(status, 0)
                lines = out.splitlines()
                cells = [line.count("|") for line in lines]
                self.assertEqual(cells, [cells[0]] * len(lines))
                self.assertRegex(lines[1], r"^\|(-+:?\|)+$")

    def test_nothing_to_compare(self):
        self.path.write_text(json.dumps({"benchmarks": [entry("drain/rand15/100", 5.0),
                                                        entry("std_pop_heap/rand15/100", 5.0)]}))
        status, out, err = run_tool(study_report, self.path)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, "%s: nothing to compare: no input and size where both methods of a pair ran (%s)\n"
                         % (self.path, ", ".join("%s and %s" % pair for pair in study_report.pairs_of(RATIOS))))

    def test_saved_study_output_without_plain_methods(self):
        status, out, _ = run_tool(study_report, DATA / "study.json")
        self.assertEqual(status, 0)
        for line in out.splitlines()[1:]:
            self.assertEqual(line.split()[2], "-")

    def test_a_column_and_a_panel_for_every_engineered_method_the_output_names(self):
        context = {"families": "bottom_up=engineered,top_down=engineered,leaf_search=engineered,"
                               "bottom_up_plain=plain,top_down_plain=plain,slow_leaves=plain,floor=floor",
                   "plain_forms": "bottom_up=bottom_up_plain,top_down=top_down_plain,leaf_search=slow_leaves",
                   "counterparts": ""}
        times = {"bottom_up": 10.0, "bottom_up_plain": 40.0, "leaf_search": 5.0, "slow_leaves": 20.0,
                 "top_down": 30.0, "top_down_plain": 60.0}
        self.path.write_text(json.dumps({"context": context,
                                         "benchmarks": [entry("%s/rand15/100" % m, t) for m, t in times.items()]}))
        status, out, err = run_tool(study_report, self.path)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual([line.split() for line in out.splitlines()],
                         [["input", "n", "top-down/bottom-up", "plain", "top-down/bottom-up", "engineered",
                           "bottom_up", "engineered/plain", "top_down", "engineered/plain",
                           "leaf_search", "engineered/plain"],
                          ["rand15", "100", "1.50", "3.00", "0.25", "0.50", "0.25"]])
        medians = study_report.load_study_file(self.path)["double"]
        shown = study_report.columns(study_report.methods_of(medians))
        figure = study_report.draw(study_report.ratios(medians), shown)
        self.assertEqual([panel.get_title() for panel in figure.axes if panel.get_title()],
                         [heading for heading, _, _ in shown])
        # No counterparts named, and a floor of another name: nothing to set against.
        status, out, err = run_tool(study_report, self.path, "--floor")
        self.assertEqual((status, out), (1, ""))
        self.assertIn("nothing to compare", err)

    def test_what_is_not_study_output_is_reported(self):
        self.path.write_text("{")
        status, out, err = run_tool(study_report, self.path)
        self.assertEqual((status, out), (1, ""))
        self.assertIn("not JSON", err)


# Made-up times of heapbench's methods, the standard library's and the pass,
# chosen so that every ratio is a round number.
FLOOR_TIMES = {"pass": 2.0, "bottom_up": 10.0, "std_make_heap": 40.0, "top_down": 30.0,
               "std_push_heap": 60.0, "drain": 250.0, "std_pop_heap": 500.0}


class Floor(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        benchmarks = [entry("%s/rand31/1000" % m, t) for m, t in FLOOR_TIMES.items()]
        # A second input without the pass, and a third with only the pass and one method.
        benchmarks += [entry("drain/four/64", 6.0), entry("std_pop_heap/four/64", 4.0),
                       entry("pass/gauss/16", 0.5), entry("top_down/gauss/16", 2.0)]
        self.path = pathlib.Path(self.folder.name) / "study.json"
        self.path.write_text(json.dumps({"benchmarks": benchmarks}))

    def test_each_method_over_the_pass_beside_it_over_the_standard_librarys(self):
        status, out, err = run_tool(study_report, self.path, "--floor")
        self.assertEqual((status, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(lines[0].split(), ["input", "n", "bottom_up/pass", "bottom_up/std_make_heap",
                                            "top_down/pass", "top_down/std_push_heap",
                                            "drain/pass", "drain/std_pop_heap"])
        self.assertEqual([line.split() for line in lines[1:]],
                         [["four", "64", "-", "-", "-", "-", "-", "1.50"],
                          ["gauss", "16", "-", "-", "4.00", "-", "-", "-"],
                          ["rand31", "1000", "5.00", "0.25", "15.00", "0.50", "125.00", "0.50"]])

    def test_markdown_table(self):
        status, out, _ = run_tool(study_report, self.path, "--floor", "--markdown")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        cells = [line.count("|") for line in lines]
        self.assertEqual(cells, [2 + 1 + len(FLOOR_RATIOS)] * len(lines))
        self.assertEqual(lines[4], "| rand31 | 1000 | 5.00 | 0.25 | 15.00 | 0.50 | 125.00 | 0.50 |")

    def test_nothing_to_compare_without_the_pass_or_the_standard_librarys(self):
        self.path.write_text(json.dumps({"benchmarks": [entry("drain/rand15/100", 5.0),
                                                        entry("drain_plain/rand15/100", 5.0)]}))
        status, out, err = run_tool(study_report, self.path, "--floor")
        self.assertEqual((status, out), (1, ""))
        self.assertIn("drain and pass, drain and std_pop_heap", err)

    def test_floor_takes_no_other_report(self):
        for options in (["--counts", "rand31/1000"], ["--plot", pathlib.Path(self.folder.name) / "a.png"]):
            with self.subTest(options=options):
                status, out, err = run_tool(study_report, self.path, "--floor", *options)
                self.assertEqual((status, out), (2, ""))
                self.assertIn("--floor takes neither --counts nor --plot", err)


class Types(unittest.TestCase):
    """study_types.json: double, float and string, each on rand31 at 1000."""
    PATH = DATA / "study_types.json"

    def test_each_type_has_its_rows_under_a_type_column(self):
        status, out, err = run_tool(study_report, self.PATH)
        self.assertEqual((status, err), (0, ""))
        lines = [line.split() for line in out.splitlines()]
        self.assertEqual(lines[0][:3], ["type", "input", "n"])
        self.assertEqual([line[:3] for line in lines[1:]], [["double", "rand15", "1000"], ["double", "rand31", "64"],
                                                            ["double", "rand31", "1000"], ["float", "rand31", "1000"],
                                                            ["string", "rand31", "1000"]])
        # drain over drain_plain: 100 / 150 on double, 400 / 300 on string.
        self.assertEqual((lines[3][-1], lines[5][-1]), ("0.67", "1.33"))
        status, out, _ = run_tool(study_report, self.PATH, "--markdown")
        self.assertEqual(out.splitlines()[1][:11], "| --- |---|")
        self.assertEqual(out.splitlines()[-1], "| string | rand31 | 1000 | - | - | - | - | 1.33 |")

    def test_some_types_alone(self):
        status, out, _ = run_tool(study_report, self.PATH, "--types", "string,float")
        self.assertEqual(status, 0)
        self.assertEqual([line.split()[0] for line in out.splitlines()], ["type", "float", "string"])
        # double alone reads as output from before there were types.
        status, out, _ = run_tool(study_report, self.PATH, "--types", "double")
        self.assertEqual(out.splitlines()[0].split()[:2], ["input", "n"])
        status, out, err = run_tool(study_report, self.PATH, "--types", "double,")
        self.assertEqual((status, out), (1, ""))
        self.assertIn("no benchmark of the type '' in the input", err)

    def test_counts_of_every_type(self):
        status, out, _ = run_tool(study_report, self.PATH, "--counts", "rand31/1000")
        self.assertEqual(status, 0)
        rows = [line.split()[:3] for line in out.splitlines()]
        self.assertEqual(rows[0], ["type", "method", "ns"])
        self.assertIn(["float", "leaf_search", "8"], rows)
        self.assertIn(["string", "drain_plain", "300"], rows)
        self.assertEqual(len({len(line) for line in out.splitlines()}), 1, out)

    def test_the_figure_repeats_its_panels_for_each_type(self):
        study = study_report.load_study_file(self.PATH)
        shown = study_report.columns(study.methods)
        rows = study_report.typed(study, lambda medians: study_report.ratios(medians, shown))
        figure = study_report.draw(rows, shown, list(study))
        titles = [panel.get_title() for panel in figure.axes if panel.get_title()]
        self.assertEqual(titles, ["%s: %s" % (t, heading) for t in study for heading, _, _ in shown])
        # float has no ratio to draw, so no legend.
        legends = [panel for panel in figure.axes if panel.get_legend()]
        self.assertEqual(len(legends), 2)
        panel = next(p for p in figure.axes if p.get_title() == "string: drain engineered/plain")
        self.assertEqual([list(line.get_ydata()) for line in panel.get_lines() if line.get_label() == "rand31"],
                         [[400 / 300]])
        with tempfile.TemporaryDirectory() as folder:
            image = pathlib.Path(folder) / "types.png"
            self.assertEqual(run_tool(study_report, self.PATH, "--plot", image)[0], 0)
            png_size(image)


if __name__ == "__main__":
    unittest.main()
