"""Tests of tools/check_figures.py: each figure planted stale in a small set of
docs is named with its file and line, and so is one planted in the real docs."""

import json
import os
import pathlib
import shutil
import sys
import tempfile
import unittest
from unittest import mock

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(HERE))

import check_figures  # noqa: E402
from tool_run import run_tool  # noqa: E402

# Set by CTest to what tools/check_figures.py gathered from the build's code.
LIVE_FACTS = os.environ.get("HEAPBENCH_FIGURE_FACTS")

COUNTS = {
    "bottom_up": {"comparisons": 1.8777, "exchanges": 0.74369, "moves": 2.1367},
    "top_down": {"comparisons": 2.2787, "exchanges": 1.2788, "moves": 3.6364},
    "std_make_heap": {"comparisons": 1.6508, "exchanges": None, "moves": 3.2559},
    "pass": {"comparisons": 0.0, "exchanges": None, "moves": None},
}
FACTS = {
    "methods": list(COUNTS), "inputs": ["rand15", "rand31"], "sizes": [16, 32, 64, 66666],
    "benchmarks": 32, "rule_methods": 2, "counts": {"rand31/66666": COUNTS},
    "path": "Avx2", "log_lines": 231, "trials": 115, "elements": 66666,
    "header": "testing two building method of heapsort, #example =66666",
    "good_log_summary": ["heapbench log, 1 run", "median top-down / median bottom-Up: 1.765"],
}
DOCS = {
    "README.md": """# heapbench
It fills two arrays with the same 66666 pseudo-random doubles, in 115 trials.

## Reading the output

```text
testing two building method of heapsort, #example =66666
bottom-Up building: 0.179708ms
```

A run is 231 lines, on the Zen 5 machine. It does fewer comparisons and exchanges
(1.9 and 0.74 per element, against
2.3 and 1.3).

```sh
hyperfine 'build/release/bench/heapbench'
```

## The machines behind the figures

- **Zen 5**: the one of today.
- **Zen 3**: the one before.
""",
    "docs/study.md": """# The study
It covers every power of two from 2^4 to 2^6 and 66666, on two inputs, with
heapbench's two methods and the two methods that follow the heap rules. The
full grid (`--full`) is 32 benchmarks, of which 10 benchmarks are timed alone.

## Counts

From a run of all four on `rand31` at 66666 on the AVX2 path, on the Zen 3
machine (`--benchmark_filter='/rand31/66666$'`):

| method | ns | comparisons | exchanges | moves |
|---|---:|---:|---:|---:|
| `bottom_up` | 1.34 | 1.88 | 0.744 | 2.14 |
| `pass` | 0.2 | 0 | - | - |
| `std_make_heap` | 11.8 | 1.65 | - | 3.26 |
| `top_down` | 8.77 | 2.28 | 1.28 | 3.64 |

`std::make_heap` makes fewer (1.65 against 1.88 per element: it takes the hole
down). [The image](#the-image) is drawn by the command below.

## The image

![A plot](study.png)

On the Zen 5 machine, by a scratch program, drawn as plot_study.py draws.

## The page

![A page](page.png)

A picture of the page that `tools/heap_steps.py` writes.
""",
    "docs/tools.md": """# The tools

For the saved log `tests/tools/data/good.log` it prints:

```
heapbench log, 1 run
median top-down / median bottom-Up: 1.765
```

| status | meaning |
|---:|---|
| 0 | all read |
""",
}


def line_of(text, fragment):
    """The line number (from 1) of the first line of text holding fragment."""
    return next(i for i, line in enumerate(text.splitlines(), 1) if fragment in line)


class Planted(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.root)
        self.facts = self.root / "facts.json"
        self.facts.write_text(json.dumps(FACTS))

    def check(self, docs, facts=None):
        for name, text in docs.items():
            (self.root / name).parent.mkdir(exist_ok=True)
            (self.root / name).write_text(text)
        if facts is not None:
            self.facts.write_text(json.dumps(facts))
        return run_tool(check_figures, "--facts", self.facts, self.root)

    def test_docs_that_hold_the_codes_figures_pass(self):
        status, out, err = self.check(DOCS)
        self.assertEqual((status, out), (0, ""), err)
        self.assertRegex(err, r"^\d+ figures and timed blocks checked, 0 stale\n$")

    def test_each_stale_figure_is_named_with_its_file_line_and_the_codes_figure(self):
        cases = [  # file, text, planted, what the check says of it
            ("docs/study.md", "| 3.64 |", "| 2.59 |", "top_down moves 2.59: the code gives 3.64"),
            ("docs/study.md", "| 0.744 |", "| 0.745 |", "bottom_up exchanges 0.745: the code gives 0.744"),
            ("docs/study.md", "| 1.88 |", "| 1.9 |", ""),  # fewer digits, still the code's figure
            ("docs/study.md", "| 11.8 | 1.65 | - |", "| 11.8 | 1.65 | 0.5 |",
             "std_make_heap exchanges 0.5: the code reports none"),
            ("docs/study.md", "| `pass` | 0.2 | 0 |", "| `floor` | 0.2 | 0 |", "method floor: the study has no such"),
            ("docs/study.md", "all four", "all nine", '"From a run of all nine": the code gives 4'),
            ("docs/study.md", "on two inputs", "on seven inputs", '"on seven inputs": the code gives 2'),
            ("docs/study.md", "the two methods that", "the six methods that", "the code gives 2"),
            ("docs/study.md", "is 32 benchmarks", "is 1540 benchmarks", '"full grid (`--full`) is 1540 benchmarks": the code'),
            ("docs/study.md", "2^4 to 2^6", "2^4 to 2^24", "the study's sizes are 16, 32, 64, 66666"),
            ("docs/study.md", "(1.65 against", "(1.6 against", "std_make_heap comparisons 1.6: the code gives 1.7"),
            ("README.md", "0.74 per", "0.84 per", "bottom_up exchanges 0.84: the code gives 0.74"),
            ("README.md", "2.3 and 1.3", "2.3 and 1.4", "top_down exchanges 1.4: the code gives 1.3"),
            ("README.md", "231 lines", "232 lines", '"A run is 232 lines": the code gives 231'),
            ("README.md", "115 trials", "116 trials", '"in 116 trials": the code gives 115'),
            ("README.md", "same 66666", "same 65536", "the code gives 66666"),
            ("README.md", "#example =66666", "#example =6666", "the program prints"),
            ("docs/tools.md", "1.765", "1.766", "the summary of tests/tools/data/good.log: summarize_run.py prints 'median top-down"),
        ]
        for name, text, planted, says in cases:
            with self.subTest(planted=planted):
                docs = dict(DOCS)
                self.assertIn(text, docs[name])
                docs[name] = docs[name].replace(text, planted, 1)
                status, out, _ = self.check(docs)
                if not says:
                    self.assertEqual((status, out), (0, ""))
                    continue
                self.assertEqual(status, 1)
                at = "%s:%d: " % (name, line_of(docs[name], planted))
                self.assertTrue(any(line.startswith(at) and says in line for line in out.splitlines()), out)

    def test_a_counts_table_must_list_every_method_and_name_its_run(self):
        cases = [  # text taken out, what the check says
            ("| `pass` | 0.2 | 0 | - | - |\n", "a counts table of 3 methods: it leaves out pass"),
            ("(`--benchmark_filter='/rand31/66666$'`)", "its text names no --benchmark_filter"),
            (" on the AVX2 path", "its text names no path"),
        ]
        for text, says in cases:
            with self.subTest(text=text):
                docs = dict(DOCS, **{"docs/study.md": DOCS["docs/study.md"].replace(text, "")})
                status, out, _ = self.check(docs)
                self.assertEqual(status, 1)
                self.assertIn(says, out)

    def test_counts_of_other_types_are_checked_in_the_tables_that_show_them(self):
        counts = dict(COUNTS, **{"float/bottom_up": {"comparisons": 1.5, "exchanges": 0.5, "moves": 2.0},
                                 "float/pass": {"comparisons": 0.0, "exchanges": None, "moves": None}})
        facts = dict(FACTS, counts={"rand31/66666": counts})
        # double's table leaves out no other type's method.
        self.assertEqual(self.check(DOCS, facts)[:2], (0, ""))
        table = "| `float/bottom_up` | 1.0 | 1.5 | 0.5 | 2.0 |\n"
        study = DOCS["docs/study.md"].replace("| `top_down` | 8.77 | 2.28 | 1.28 | 3.64 |\n",
                                              "| `top_down` | 8.77 | 2.28 | 1.28 | 3.64 |\n" + table)
        status, out, _ = self.check(dict(DOCS, **{"docs/study.md": study}), facts)
        self.assertEqual(status, 1)
        self.assertIn("it leaves out float/pass", out)
        status, out, _ = self.check(dict(DOCS, **{"docs/study.md": study.replace("| 1.5 |", "| 1.6 |")}), facts)
        self.assertIn("float/bottom_up comparisons 1.6: the code gives 1.5", out)

    def test_a_counting_run_names_each_types_methods_as_their_benchmarks_do(self):
        def entry(name, comparisons):
            return {"name": name, "run_name": name, "comparisons_per_element": comparisons}

        output = {"context": {"path": "Avx2", "types": "double,float"},
                  "benchmarks": [entry("bottom_up/rand31/66666", 1.88), entry("float/bottom_up/rand31/66666", 1.5)]}
        with mock.patch.object(check_figures, "run", return_value=json.dumps(output)):
            counts, path = check_figures.counting_run("heapbench-study", "rand31/66666")
        self.assertEqual(path, "Avx2")
        self.assertEqual({m: c["comparisons"] for m, c in counts.items()}, {"bottom_up": 1.88, "float/bottom_up": 1.5})

    def test_moves_of_another_path_are_left_unchecked_and_said_to_be(self):
        docs = dict(DOCS, **{"docs/study.md": DOCS["docs/study.md"].replace("| 3.64 |", "| 2.59 |")})
        status, out, err = self.check(docs, dict(FACTS, path="Sse2"))
        self.assertEqual((status, out), (0, ""))
        self.assertIn("moves left unchecked: they are of the AVX2 path, this CPU takes SSE2", err)

    def test_timed_blocks_name_a_listed_machine_and_a_command(self):
        cases = [  # file, text taken out or replaced, by what, what the check says, of which line
            ("README.md", "on the Zen 5 machine", "here", "timed output: its section names none of the machines",
             "```text"),
            ("README.md", "hyperfine 'build/release/bench/heapbench'", "time it",
             "timed output: its section names no command", "```text"),
            ("docs/study.md", "On the Zen 5 machine", "On the Zen 4 machine",
             "an image: its section names none of the machines", "![A plot]"),
            ("docs/study.md", "by a scratch program", "by a program", "an image: its section names no command",
             "![A plot]"),
            ("docs/study.md", "on the Zen 3\nmachine", "here", "a table of timed figures: its section names none",
             "| method |"),
            ("README.md", "- **Zen 3**: the one before.\n", "", "a table of timed figures: its section names none",
             "| method |"),
            ("docs/study.md", "that `tools/heap_steps.py` writes", "that a tool writes",
             "an image: its section names no command", "![A page]"),
        ]
        for name, text, planted, says, at in cases:
            with self.subTest(planted=planted):
                docs = dict(DOCS)
                self.assertIn(text, docs[name])
                docs[name] = docs[name].replace(text, planted)
                status, out, _ = self.check(docs)
                self.assertEqual(status, 1)
                where = "docs/study.md" if at in ("| method |", "![A plot]", "![A page]") else name
                self.assertIn("%s:%d: %s" % (where, line_of(docs[where], at), says), out)

    def test_whole_numbers_and_pictures_of_no_times_need_no_machine(self):
        # The table of statuses in docs/tools.md names no machine, and need not;
        # nor does the picture of a page in docs/study.md, which names its command.
        status, out, _ = self.check(DOCS)
        self.assertEqual((status, out), (0, ""))

    def test_a_link_to_a_section_that_names_the_command_names_it(self):
        # The counts table's section names no command but links to one that does.
        docs = dict(DOCS, **{"docs/study.md": DOCS["docs/study.md"].replace("[The image](#the-image)", "It")})
        status, out, _ = self.check(docs)
        self.assertEqual(status, 1)
        self.assertIn("a table of timed figures: its section names no command", out)


@unittest.skipUnless(LIVE_FACTS, "HEAPBENCH_FIGURE_FACTS names no facts gathered from the build")
class RealDocs(unittest.TestCase):
    def test_a_count_planted_in_the_real_docs_is_named(self):
        # A copy of the real docs, the top_down row's comparisons changed.
        root = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, root)
        shutil.copy(ROOT / "README.md", root)
        shutil.copytree(ROOT / "docs", root / "docs")
        study = root / "docs" / "study.md"
        text = study.read_text()
        lines = text.splitlines()
        head = next(i for i, line in enumerate(lines) if line.startswith("| method | ns | comparisons |"))
        row = next(line for line in lines[head:] if line.startswith("| `top_down` |"))
        cells = row.split("|")  # "", method, ns, comparisons, exchanges, moves, ""
        planted = "|".join(cells[:3] + [" 9.99 "] + cells[4:])
        study.write_text(text.replace(row, planted))
        status, out, _ = run_tool(check_figures, "--facts", LIVE_FACTS, root)
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines(), ["docs/study.md:%d: top_down comparisons 9.99: the code gives %s"
                                            % (line_of(study.read_text(), planted), cells[3].strip())])

if __name__ == "__main__":
    unittest.main()
