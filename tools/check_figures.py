#!/usr/bin/env python3
"""Says which figures in README.md and docs/*.md are not the current code's.

Figures that the code determines exactly are held to what it gives: the
comparisons, exchanges and moves per element of every counts table (a table
with a `method` column and a `comparisons` one), against a counting run of
heapbench-study on the input and size its text names with a filter such as
`--benchmark_filter='/rand31/66666$'`; the counts quoted in prose (CLAIMS
below); how many methods, inputs, sizes and benchmarks the study has, against
its own --help and listing; the lines, trials and elements of a run, against a
log of heapbench; and the summary of tests/tools/data/good.log that
docs/tools.md shows, against summarize_run.py. A counts table's moves are of
the path its text names ("the AVX2 path"); where the study takes another
path (its output's context says which) they are left unchecked, and said to
be. The standard library's counts are libstdc++'s: check with a GCC build.

Timed figures cannot be checked, so they are held to a rule: every section
(from one heading to the next) that shows a table or a block of output with a
decimal figure, or an image and names a tool that plots times, names one of
the machines that README.md lists under "The machines behind the figures";
and every such section, and every one with an image, names the command that
made it: a fenced sh block or a code span that runs one of the project's
programs or tools, a link to a section that does, or the words "scratch
program" for a program not kept.

Each stale figure is one line, `file:line: what the docs say: what the code
gives`; the status is 1 where there is any, 2 where the code cannot be run.

  check_figures.py --study build/release/study/heapbench-study --log run.log [ROOT]

--save-facts FILE keeps what the code gave, as JSON, and --facts FILE checks
against that instead of running anything.
"""

import argparse
import json
import pathlib
import re
import subprocess
import sys

import study_names

HERE = pathlib.Path(__file__).resolve().parent
WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
         "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"]
COUNTERS = ("comparisons", "exchanges", "moves")
# Counts quoted in prose: a pattern whose groups are figures, the method and
# counter of each group, and the input and size they are of.
CLAIMS = [
    ("README.md", r"\(([\d.]+)\s+and\s+([\d.]+)\s+per\s+element,\s+against\s+([\d.]+)\s+and\s+([\d.]+)\)",
     [("bottom_up", "comparisons"), ("bottom_up", "exchanges"), ("top_down", "comparisons"),
      ("top_down", "exchanges")], "rand31/66666"),
    ("docs/study.md", r"\(([\d.]+)\s+against\s+([\d.]+)\s+per\s+element:\s+it\s+takes",
     [("std_make_heap", "comparisons"), ("bottom_up", "comparisons")], "rand31/66666"),
]
# How many of something the study has, written as a word or in digits: a
# pattern whose one group is the figure, and the fact it must equal.
NUMBERS = [
    (r"\ball\s+(\w+)\s+methods\b", "methods"),
    (r"\bfrom\s+a\s+run\s+of\s+all\s+(\w+)\b", "methods"),
    (r"\bthe\s+(\w+)\s+methods\s+that\s+follow\s+the\s+heap\s+rules\b", "rule_methods"),
    (r"\bon\s+(\w+)\s+inputs\b", "inputs"),
    (r"\bfull\s+grid\s+\(`--full`\)\s+is\s+(\d+)\s+benchmarks\b", "benchmarks"),
    (r"\bA\s+run\s+is\s+(\d+)\s+lines\b", "log_lines"),
    (r"\bin\s+(\d+)\s+trials\b", "trials"),
    (r"\bheapbench's\s+(\d+)\s+trials\b", "trials"),
    (r"\bthe\s+same\s+(\d+)\s+pseudo-random\b", "elements"),
]
SIZES = r"every\s+power\s+of\s+two\s+from\s+2\^(\d+)\s+to\s+2\^(\d+)\s+and\s+(\d+)"
FILTER = r"--benchmark_filter='/(\w+)/(\d+)\$'"
PATHS = {"Avx512": "AVX-512", "Avx2": "AVX2", "Sse2": "SSE2", "Portable": "portable"}
GOOD_LOG = "tests/tools/data/good.log"
MACHINES_HEADING = "The machines behind the figures"
PROGRAMS = r"(heapbench|heapbench-study|heapbench-paths|hyperfine|valgrind|taskset|tools/\w+\.py)\b"
# The tools that draw times: an image in a section that names one is a plot of
# timed figures, and must name its machine too.
TIMED_PLOTS = r"\b(summarize_run|compare_runs|plot_study|study_report)\.py\b"
DECIMAL = re.compile(r"(?<![\w.])\d+\.\d+")


def run(command):
    """The standard output of command, which must succeed."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=600)
    if done.returncode != 0:
        raise RuntimeError("%s exited with status %d" % (" ".join(command), done.returncode))
    return done.stdout.decode()


def listed(help_text, label, next_label):
    """The comma-separated names --help gives after label:, up to next_label."""
    found = re.search(r"\b%s:(.*?)\b%s" % (label, next_label), help_text, re.S)
    if not found:
        raise RuntimeError("heapbench-study --help lists no %s" % label)
    return [name for name in re.split(r"[,\s]+", found.group(1)) if name]


def counting_run(study, case):
    """Each method's counts per element on case ("input/n"), of every type,
    each method named as study_names.label() names it, and the path the study
    took, from a run of the study."""
    output = json.loads(run([study, "--benchmark_filter=/%s$" % case, "--benchmark_min_time=0.001",
                             "--benchmark_format=json"]))
    types = study_names.types_of(output["context"])
    counts = {}
    for benchmark in output["benchmarks"]:
        type_name, method, _, _ = study_names.parse(benchmark.get("run_name", benchmark["name"]), types)
        counts[study_names.label(type_name, method)] = {c: benchmark.get(c + "_per_element") for c in COUNTERS}
    return counts, output["context"]["path"]


def of_type(label):
    """The type of a method as a counts table names it."""
    return study_names.of_label(label)[0]


def read_docs(root):
    """{file name relative to root: its lines} for README.md and docs/*.md."""
    files = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    return {str(f.relative_to(root)): f.read_text(encoding="utf-8").splitlines() for f in files}


def gather(args, docs):
    """What the code gives: the facts the docs are checked against."""
    help_text = run([args.study, "--help"])
    methods = listed(help_text, "methods", "inputs:")
    facts = {
        "methods": methods,
        "inputs": listed(help_text, "inputs", "n:"),
        "sizes": [int(n) for n in listed(help_text, "n", "By default")],
        "benchmarks": len(run([args.study, "--full", "--benchmark_list_tests=true"]).split()),
    }
    cases = {case for _, _, _, case in CLAIMS}
    for lines in docs.values():
        cases.update("%s/%s" % found for found in re.findall(FILTER, "\n".join(lines)))
    runs = {case: counting_run(args.study, case) for case in sorted(cases)}
    facts["counts"] = {case: counts for case, (counts, _) in runs.items()}
    facts["path"] = runs["rand31/66666"][1]
    facts["rule_methods"] = sum(1 for label, c in facts["counts"]["rand31/66666"].items()
                                if c["exchanges"] is not None and of_type(label) == study_names.UNNAMED_TYPE)
    log = pathlib.Path(args.log).read_text(encoding="utf-8").splitlines()
    facts["log_lines"] = len(log)
    facts["header"] = log[0]
    facts["elements"] = int(re.search(r"=(\d+)$", log[0]).group(1))
    facts["trials"] = sum(1 for line in log if line.startswith("bottom-Up building:"))
    facts["good_log_summary"] = run([sys.executable, str(HERE / "summarize_run.py"),
                                     str(args.root / GOOD_LOG)]).splitlines()
    return facts


def rounded(value, text):
    """value with as many decimals as text, a figure of the docs, has."""
    decimals = len(text.split(".")[1]) if "." in text else 0
    return "%.*f" % (decimals, value)


def as_written(value, text):
    """Whether value, rounded as text is written, is text's figure."""
    return rounded(value, text) == rounded(float(text), text)


def matches(pattern, lines):
    """(line index, match) of each match of pattern in lines, which it may
    span, ignoring case; the line is that of the match's first group."""
    text = "\n".join(lines)
    for match in re.finditer(pattern, text, re.I):
        yield text.count("\n", 0, match.start(1)), match


def group_lines(match):
    """The line index, in the text match searched, of each of its groups."""
    return [match.string.count("\n", 0, match.start(g)) for g in range(1, len(match.groups()) + 1)]


def number_of(text):
    """The figure text gives, a word or digits, or None."""
    if text.isdigit():
        return int(text)
    return WORDS.index(text.lower()) if text.lower() in WORDS else None


def blocks(lines):
    """The tables, fenced blocks and images of a file's lines: (kind, first
    line index, last line index, fence language), and its headings' indices."""
    found, headings, i = [], [], 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            found.append(("fence", i, end, line[3:].strip()))
            i = end + 1
            continue
        if line.startswith("#"):
            headings.append(i)
        elif line.lstrip().startswith("|"):
            end = i
            while end + 1 < len(lines) and lines[end + 1].lstrip().startswith("|"):
                end += 1
            found.append(("table", i, end, ""))
            i = end + 1
            continue
        elif re.search(r"!\[[^\]]*\]\([^)]+\)", line):
            found.append(("image", i, i, ""))
        i += 1
    return found, headings


def slug(heading):
    """The anchor a heading gets on GitHub."""
    text = heading.lstrip("#").strip().lower()
    return re.sub(r"\s", "-", re.sub(r"[^\w\s-]", "", text))


class Checker:
    def __init__(self, docs, facts):
        self.docs, self.facts, self.stale, self.notes, self.checked = docs, facts, [], [], 0
        self.parsed = {name: blocks(lines) for name, lines in docs.items()}
        self.exact = set()  # (file, first line) of blocks checked exactly

    def say(self, name, index, figure, gives):
        self.stale.append("%s:%d: %s: %s" % (name, index + 1, figure, gives))

    def section(self, name, index):
        """The first and last line index of the section holding line index."""
        headings = self.parsed[name][1]
        start = max([h for h in headings if h <= index], default=0)
        end = min([h for h in headings if h > index], default=len(self.docs[name]))
        return start, end

    def figure(self, name, index, label, text, value):
        """Holds text, a figure as the docs write it, to value."""
        self.checked += 1
        if value is None:
            if text != "-":
                self.say(name, index, "%s %s" % (label, text), "the code reports none")
        elif text == "-" or not as_written(value, text):
            self.say(name, index, "%s %s" % (label, text), "the code gives %s" % rounded(value, text if
                                                                                       text != "-" else "0.000"))

    def counts_tables(self):
        for name, (found, _) in self.parsed.items():
            lines = self.docs[name]
            for kind, first, last, _ in found:
                head = [c.strip() for c in lines[first].strip().strip("|").split("|")] if kind == "table" else []
                if "method" not in head or "comparisons" not in head:
                    continue
                self.exact.add((name, first))
                start, _ = self.section(name, first)
                lead = "\n".join(lines[start:first])
                cases = re.findall(FILTER, lead)
                if not cases:
                    self.say(name, first, "a counts table", "its text names no --benchmark_filter='/INPUT/N$'")
                    continue
                case = "%s/%s" % cases[-1]
                counts = self.facts["counts"][case]
                paths = [p for p, words in PATHS.items() if re.search(r"\b%s\s+path\b" % words, lead)]
                moves = "moves" in head and (paths[-1:] == [self.facts["path"]])
                if "moves" in head and not paths:
                    self.say(name, first, "a counts table", "its text names no path (\"the AVX2 path\") for its moves")
                elif "moves" in head and not moves:
                    taken = PATHS.get(self.facts["path"], self.facts["path"])
                    self.notes.append("%s:%d: moves left unchecked: they are of the %s path, this CPU takes %s"
                                      % (name, first + 1, PATHS[paths[-1]], taken))
                rows = {}
                for index in range(first + 2, last + 1):
                    cells = [c.strip() for c in lines[index].strip().strip("|").split("|")]
                    method = cells[head.index("method")].strip("`")
                    rows[method] = index
                    if method not in counts:
                        self.say(name, index, "method %s" % method, "the study has no such method")
                        continue
                    for counter in COUNTERS:
                        if counter in head and (counter != "moves" or moves):
                            self.figure(name, index, "%s %s" % (method, counter), cells[head.index(counter)],
                                        counts[method][counter])
                shown = {of_type(method) for method in rows}
                for method in counts:
                    if method not in rows and of_type(method) in shown:
                        self.say(name, last, "a counts table of %d methods" % len(rows),
                                 "it leaves out %s" % method)

    def claims(self):
        for name, pattern, figures, case in CLAIMS:
            found = list(matches(pattern, self.docs.get(name, [])))
            if not found:
                self.say(name, 0, "the counts /%s/ that the check looks for" % pattern, "not found in the text")
            for _, match in found:
                for text, index, (method, counter) in zip(match.groups(), group_lines(match), figures):
                    self.figure(name, index, "%s %s" % (method, counter), text,
                                self.facts["counts"][case][method][counter])

    def numbers(self):
        facts = self.facts
        values = {key: (len(facts[key]) if isinstance(facts[key], list) else facts[key])
                  for key in ("methods", "inputs", "benchmarks", "log_lines", "trials", "elements", "rule_methods")}
        for name, lines in self.docs.items():
            for pattern, key in NUMBERS:
                for index, match in matches(pattern, lines):
                    figure = number_of(match.group(1))
                    if figure is None:
                        continue
                    self.checked += 1
                    if figure != values[key]:
                        self.say(name, index, '"%s"' % " ".join(match.group(0).split()),
                                 "the code gives %d" % values[key])
            for index, match in matches(SIZES, lines):
                low, high, extra = (int(g) for g in match.groups())
                written = sorted({2 ** e for e in range(low, high + 1)} | {extra})
                self.checked += 1
                if written != sorted(facts["sizes"]):
                    self.say(name, index, '"%s"' % " ".join(match.group(0).split()),
                             "the study's sizes are %s" % ", ".join(map(str, facts["sizes"])))
            for index, line in enumerate(lines):
                if line.startswith("testing two building method") and line != facts["header"]:
                    self.say(name, index, '"%s"' % line, "the program prints %r" % facts["header"])

    def good_log(self):
        name = "docs/tools.md"
        lines = self.docs.get(name, [])
        for kind, first, last, _ in self.parsed.get(name, ([], []))[0]:
            if kind == "fence" and first > 0 and GOOD_LOG in "\n".join(lines[max(0, first - 3):first]):
                self.exact.add((name, first))
                self.checked += 1
                shown, printed = lines[first + 1:last], self.facts["good_log_summary"]
                if shown != printed:
                    at = next(i for i in range(max(len(shown), len(printed)))
                              if shown[i:i + 1] != printed[i:i + 1])
                    self.say(name, first + 1 + at, "the summary of %s" % GOOD_LOG, "summarize_run.py prints %r"
                             % (printed[at] if at < len(printed) else "no more"))
                return
        self.say(name, 0, "the summary of %s" % GOOD_LOG, "no block follows the line that names it")

    def machines(self):
        """The machine names README.md lists, each as **name** at a list item."""
        lines = self.docs["README.md"]
        heading = [i for i, line in enumerate(lines) if line.startswith("#") and MACHINES_HEADING in line]
        if not heading:
            self.say("README.md", 0, "the list of machines", 'no section "%s"' % MACHINES_HEADING)
            return []
        start, end = self.section("README.md", heading[0] + 1)
        return [m for line in lines[start:end] for m in re.findall(r"^\s*[-*] \*\*([^*]+)\*\*", line)]

    def has_command(self, name, start, end, seen=()):
        """Whether lines [start, end) of name name a command, or link to a
        section that does."""
        lines = self.docs[name]
        text = "\n".join(lines[start:end])
        if "scratch program" in text:
            return True
        for kind, first, last, language in self.parsed[name][0]:
            if kind == "fence" and start <= first < end and language in ("sh", "bat", "console") and \
                    re.search(PROGRAMS, "\n".join(lines[first:last])):
                return True
        if any(re.search(PROGRAMS, span) for span in re.findall(r"`([^`]+)`", text)):
            return True
        for target, anchor in re.findall(r"\]\(([^)#]*)#([\w-]+)\)", text):
            other = str((pathlib.PurePosixPath(name).parent / target)) if target else name
            other = other.replace("docs/../", "")
            if other not in self.docs or (other, anchor) in seen:
                continue
            for h in self.parsed[other][1]:
                if slug(self.docs[other][h]) == anchor:
                    s, e = self.section(other, h + 1)
                    if self.has_command(other, s, e, seen + ((other, anchor),)):
                        return True
        return False

    def timed(self):
        machines = self.machines()
        for name, (found, _) in self.parsed.items():
            lines = self.docs[name]
            for kind, first, last, language in found:
                body = "\n".join(lines[first:last + 1])
                if kind == "fence" and language not in ("", "text"):
                    continue
                if kind != "image" and (not DECIMAL.search(body) or (name, first) in self.exact and
                                        kind == "fence"):
                    continue
                start, end = self.section(name, first)
                text = "\n".join(lines[start:end])
                what = {"table": "a table of timed figures", "fence": "timed output", "image": "an image"}[kind]
                self.checked += 1
                timed = kind != "image" or re.search(TIMED_PLOTS, text)
                if timed and not any(machine in text for machine in machines):
                    self.say(name, first, what, "its section names none of the machines README.md lists")
                if not self.has_command(name, start, end):
                    self.say(name, first, what, "its section names no command that made it")

    def check(self):
        self.counts_tables()
        self.claims()
        self.numbers()
        self.good_log()
        self.timed()
        return self.stale


def main(argv=None):
    parser = argparse.ArgumentParser(description="Says which figures in the docs are not the current code's.")
    parser.add_argument("root", nargs="?", type=pathlib.Path, default=HERE.parent,
                        help="the checkout whose README.md and docs/ to check")
    parser.add_argument("--study", help="heapbench-study of the current code")
    parser.add_argument("--log", help="what one run of heapbench printed (heapbench 2> run.log)")
    parser.add_argument("--facts", help="check against this file of --save-facts instead of running the code")
    parser.add_argument("--save-facts", help="write what the code gave to this file")
    args = parser.parse_args(argv)
    docs = read_docs(args.root)
    if args.facts:
        facts = json.loads(pathlib.Path(args.facts).read_text(encoding="utf-8"))
    elif args.study and args.log:
        try:
            facts = gather(args, docs)
        except (OSError, RuntimeError, ValueError, subprocess.SubprocessError) as error:
            print("check_figures.py: cannot run the code: %s" % error, file=sys.stderr)
            return 2
    else:
        parser.error("give --study and --log, or --facts")
    if args.save_facts:
        pathlib.Path(args.save_facts).write_text(json.dumps(facts, indent=1), encoding="utf-8")
    checker = Checker(docs, facts)
    stale = checker.check()
    for line in checker.notes:
        print(line, file=sys.stderr)
    for line in stale:
        print(line)
    print("%d figures and timed blocks checked, %d stale" % (checker.checked, len(stale)), file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
