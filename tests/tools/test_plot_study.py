"""Tests of tools/plot_study.py on saved study output."""

import json
import os
import pathlib
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tools"))
sys.path.insert(0, str(HERE))

import plot_study  # noqa: E402
import plotting  # noqa: E402
from png_check import png_size  # noqa: E402
from tool_run import run_tool  # noqa: E402

DATA = HERE / "data"
# The methods of the saved study output, in the order the figures give them:
# it says nothing of its methods, so the tools' fallback orders them.
SAVED_METHODS = ("bottom_up", "top_down", "drain", "std_make_heap", "std_push_heap", "std_pop_heap")
# Set by CTest to a study output made during the same test run.
LIVE = os.environ.get("HEAPBENCH_STUDY_JSON")


def entry(name, cpu_time=100.0, unit="ns", iterations=10, **extra):
    record = {"name": name, "run_name": name, "run_type": "iteration", "iterations": iterations,
              "real_time": cpu_time, "cpu_time": cpu_time, "time_unit": unit}
    record.update(extra)
    return record


class Loading(unittest.TestCase):
    def test_fixture_gives_a_median_per_method_distribution_and_size(self):
        medians = plot_study.load((DATA / "study.json").read_text())["double"]
        self.assertEqual(set(medians), {(m, d) for m in SAVED_METHODS for d in ("rand15", "ascending")})
        document = json.loads((DATA / "study.json").read_text())
        runs = [b for b in document["benchmarks"]
                if b["run_name"] == "bottom_up/rand15/256" and b["run_type"] == "iteration"]
        # Three repetitions, one of them slow, so that the median is the middle
        # one and far from the mean.
        self.assertEqual(len(runs), 3)
        low, middle, high = sorted(b["cpu_time"] / 256 for b in runs)
        self.assertGreater(high - middle, 10 * (middle - low))
        self.assertAlmostEqual(medians[("bottom_up", "rand15")][256]["ns"], middle)
        self.assertEqual(medians[("bottom_up", "rand15")][256]["comparisons"], runs[0]["comparisons_per_element"])
        self.assertNotIn("comparisons", medians[("std_make_heap", "rand15")][256])

    def test_times_are_per_element_in_ns_whatever_the_unit(self):
        document = {"benchmarks": [entry("drain/four/1000", 2.0, "ms"), entry("drain/four/10", 3.0, "us")]}
        medians = plot_study.load(json.dumps(document))["double"][("drain", "four")]
        self.assertAlmostEqual(medians[1000]["ns"], 2000.0)
        self.assertAlmostEqual(medians[10]["ns"], 300.0)

    def test_rejects_what_is_not_study_output(self):
        cases = [
            ("{", "not JSON"),
            ("[]", "no \"benchmarks\" list"),
            (json.dumps({"benchmarks": []}), "no benchmark runs"),
            (json.dumps({"benchmarks": [entry("BM_Sort/1024")]}), "is not named <method>/<distribution>/<n>"),
            (json.dumps({"benchmarks": [entry("drain/rand15/16/2")]}), "is not named"),
            (json.dumps({"benchmarks": [entry("drain/Rand15/16")]}), "is not named"),
            (json.dumps({"benchmarks": [entry("drain/rand15/0")]}), "impossible figures"),
            (json.dumps({"benchmarks": [entry("drain/rand15/16", -3.0)]}), "impossible figures"),
            (json.dumps({"benchmarks": [entry("drain/rand15/16", unit="fortnights")]}), "no usable"),
            (json.dumps({"benchmarks": ["drain/rand15/16"]}), "benchmark 0 is not an object"),
        ]
        for text, message in cases:
            with self.subTest(text=text[:40]):
                with self.assertRaises(plot_study.StudyError) as raised:
                    plot_study.load(text)
                self.assertIn(message, str(raised.exception))


class Plotting(unittest.TestCase):
    def test_fixture_plots_to_a_real_image(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "study.png")
            self.assertEqual(run_tool(plot_study, DATA / "study.json", path), (0, "", ""))
            png_size(path)

    @unittest.skipUnless(LIVE, "HEAPBENCH_STUDY_JSON names no fresh study output")
    def test_every_input_of_a_fresh_study_run_has_its_place_and_colour(self):
        measured = {d for medians in plot_study.load(pathlib.Path(LIVE).read_text()).values() for _, d in medians}
        self.assertEqual(set(plotting.DISTRIBUTIONS), measured)
        self.assertEqual(len({plotting.colour(d, plotting.DISTRIBUTIONS) for d in measured}), len(measured))

    @unittest.skipUnless(LIVE, "HEAPBENCH_STUDY_JSON names no fresh study output")
    def test_a_fresh_study_run_plots_too(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "live.png")
            self.assertEqual(run_tool(plot_study, LIVE, path), (0, "", ""))
            png_size(path)

    def test_methods_it_does_not_know_are_drawn_each_in_a_style_of_their_own(self):
        document = json.loads((DATA / "study.json").read_text())
        document["benchmarks"] += [entry("bubble/rand15/16", comparisons_per_element=7.5),
                                   entry("shell/rand15/16"), entry("shell/rand15/32")]
        medians = plot_study.load(json.dumps(document))["double"]
        self.assertEqual(medians[("bubble", "rand15")][16]["comparisons"], 7.5)
        style = plot_study.styles(["bottom_up", "shell", "bubble"])
        self.assertEqual(style["bottom_up"], plot_study.STYLE["bottom_up"])
        self.assertNotIn(style["shell"], plot_study.STYLE.values())
        self.assertNotIn(style["bubble"], plot_study.STYLE.values())
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "study.json")
            path = os.path.join(folder, "study.png")
            pathlib.Path(source).write_text(json.dumps(document))
            self.assertEqual(run_tool(plot_study, source, path), (0, "", ""))
            png_size(path)

    def test_the_output_says_each_methods_place_and_its_family_its_line(self):
        # Two methods the tool does not know, named by the study's context:
        # listed in its order within each family, each in its family's line.
        context = {"families": "bottom_up=engineered,sift_twice=engineered,std_make_heap=standard_library,"
                               "sift_twice_slowly=plain,bottom_up_plain=plain"}
        names = ["bottom_up_plain", "sift_twice_slowly", "std_make_heap", "sift_twice", "bottom_up"]
        document = {"context": context, "benchmarks": [entry("%s/rand15/16" % m) for m in names]}
        figure = plot_study.draw(plot_study.load(json.dumps(document)))
        (legend,) = figure.legends
        self.assertEqual([text.get_text() for text in legend.get_texts()],
                         ["bottom_up", "sift_twice", "std_make_heap", "sift_twice_slowly", "bottom_up_plain"])
        lines = {line.get_label(): line.get_linestyle() for line in legend.get_lines()}
        self.assertEqual((lines["sift_twice"], lines["sift_twice_slowly"]), ("-", "--"))
        self.assertEqual(lines["bottom_up"], plot_study.STYLE["bottom_up"][1])

    def test_a_method_has_its_style_whatever_methods_are_drawn_with_it(self):
        # Its name alone picks it, in every figure.
        known = list(plot_study.STYLE)
        for method in known[:2] + ["shell", "bubble"]:
            with self.subTest(method):
                alone = plot_study.styles([method])[method]
                self.assertEqual(plot_study.styles(known + ["shell", "bubble", method])[method], alone)
                self.assertEqual(plot_study.styles(["bubble", "quick", method])[method], alone)

    @unittest.skipUnless(LIVE, "HEAPBENCH_STUDY_JSON names no fresh study output")
    def test_every_method_of_the_study_has_a_style_of_its_own(self):
        methods = {m for medians in plot_study.load(pathlib.Path(LIVE).read_text()).values() for m, _ in medians}
        self.assertEqual(len(set(plot_study.styles(methods).values())), len(methods))

    def test_one_size_sets_the_methods_side_by_side(self):
        document = json.loads((DATA / "study.json").read_text())
        document["benchmarks"] = [b for b in document["benchmarks"] if b["run_name"].endswith("/256")]
        medians = plot_study.load(json.dumps(document))
        methods = list(SAVED_METHODS)
        figure = plot_study.draw(medians)
        for panel in figure.axes:
            if panel.get_visible():
                with self.subTest(panel.get_title()):
                    self.assertEqual(panel.get_xscale(), "linear")
                    self.assertEqual([t.get_text() for t in panel.get_xticklabels()], methods)
                    self.assertEqual(panel.get_xlabel(), "method, n = 256")
                    for line in panel.get_lines():
                        self.assertEqual(list(line.get_xdata()), [methods.index(line.get_label().split()[0])])

    def test_panels_draw_the_medians_each_method_in_a_style_of_its_own(self):
        study = plot_study.load((DATA / "study.json").read_text())
        medians = study["double"]
        figure = plot_study.draw(study)
        panels = {panel.get_title(): panel for panel in figure.axes if panel.get_visible()}
        self.assertEqual(len(panels), 4)
        for distribution in ("rand15", "ascending"):
            times = panels["time per element, %s" % distribution].get_lines()
            self.assertEqual(sorted(line.get_label() for line in times), sorted(SAVED_METHODS))
            method_style = {}
            for line in times:
                by_size = medians[(line.get_label(), distribution)]
                self.assertEqual(list(line.get_xdata()), sorted(by_size))
                self.assertEqual(list(line.get_ydata()), [by_size[n]["ns"] for n in sorted(by_size)])
                method_style[line.get_label()] = (line.get_color(), line.get_linestyle())
            self.assertEqual(len(set(method_style.values())), len(method_style))

            counts = panels["operations per element, %s" % distribution].get_lines()
            drawn = {}
            for line in counts:
                method, counter = line.get_label().split()
                by_size = medians[(method, distribution)]
                self.assertEqual(list(line.get_ydata()), [by_size[n][counter] for n in sorted(by_size)])
                self.assertEqual((line.get_color(), line.get_linestyle()), method_style[method])
                drawn[(method, counter)] = line.get_marker()
            # Every count that the study counted, each with its own marker.
            counted = {(m, c) for (m, d), by_size in medians.items() if d == distribution
                       for c in plot_study.COUNTERS if c in by_size[min(by_size)]}
            self.assertEqual(set(drawn), counted)
            self.assertIn(("bottom_up", "comparisons"), drawn)
            # A marker per count, and no two lines alike.
            markers = {counter: marker for (_, counter), marker in drawn.items()}
            self.assertEqual(len(set(markers.values())), len(markers))
            self.assertEqual({k: markers[k[1]] for k in drawn}, drawn)
            self.assertEqual(len({method_style[m] + (marker,) for (m, _), marker in drawn.items()}), len(drawn))

    def test_each_type_has_its_panels_in_rows_of_their_own(self):
        study = plot_study.load((DATA / "study_types.json").read_text())
        figure = plot_study.draw(study)
        rows = {}
        for panel in figure.axes:
            if panel.get_visible():
                type_name, _, title = panel.get_title().partition(": ")
                rows.setdefault(type_name, set()).add(panel.get_subplotspec().rowspan.start)
                if title.startswith("time per element, "):
                    distribution = title.split(", ")[1]
                    drawn = {line.get_label(): list(line.get_ydata()) for line in panel.get_lines()}
                    self.assertEqual(drawn, {m: [by_size[n]["ns"] for n in sorted(by_size)]
                                             for (m, d), by_size in study[type_name].items() if d == distribution})
        # double's two inputs take four panels, two rows; float and string a row each.
        self.assertEqual(rows, {"double": {0, 1}, "float": {2}, "string": {3}})
        titles = [panel.get_title() for panel in figure.axes if panel.get_visible()]
        self.assertEqual(len(titles), 8)
        self.assertIn("string: operations per element, rand31", titles)
        (legend,) = figure.legends
        self.assertEqual([text.get_text() for text in legend.get_texts()],
                         ["bottom_up", "leaf_search", "drain", "std_make_heap", "std_pop_heap", "bottom_up_plain",
                          "drain_plain", "pass"])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "types.png")
            self.assertEqual(run_tool(plot_study, DATA / "study_types.json", path), (0, "", ""))
            png_size(path)

    def test_some_types_alone_and_double_alone_as_before_there_were_types(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "some.png")
            for types, status in (("double,string", 0), ("double", 0), ("string,bits", 1)):
                with self.subTest(types):
                    outcome = run_tool(plot_study, DATA / "study_types.json", path, "--types", types)
                    self.assertEqual(outcome[0], status, outcome)
            self.assertIn("no benchmark of the type 'bits' in the input (it holds double, float, string)", outcome[2])
        study = plot_study.load((DATA / "study_types.json").read_text())
        titles = [panel.get_title() for panel in plot_study.draw(study.only("double")).axes if panel.get_visible()]
        self.assertEqual(titles, ["time per element, rand15", "operations per element, rand15",
                                  "time per element, rand31", "operations per element, rand31"])

    def test_one_legend_beside_the_panels_names_every_method_and_count(self):
        medians = plot_study.load((DATA / "study.json").read_text())
        figure = plot_study.draw(medians)
        self.assertFalse([panel for panel in figure.axes if panel.get_legend()])
        (legend,) = figure.legends
        labels = [text.get_text() for text in legend.get_texts()]
        self.assertEqual(labels, list(SAVED_METHODS) + ["comparisons", "exchanges"])
        figure.canvas.draw()
        box = legend.get_window_extent()
        for panel in figure.axes:
            if panel.get_visible():
                self.assertFalse(box.overlaps(panel.get_window_extent()), panel.get_title())

    def test_a_truncated_file_fails_with_its_place_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "cut.png")
            status, _, err = run_tool(plot_study, DATA / "study_cut.json", path)
            self.assertEqual(status, 1)
            self.assertRegex(err, r"study_cut\.json: not JSON: .* \(line \d+, column \d+\)\n")
            self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    unittest.main()
