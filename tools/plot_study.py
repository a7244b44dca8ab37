#!/usr/bin/env python3
"""Plots the JSON output of heapbench-study (--benchmark_format=json).

Draws one PNG: per distribution, a panel of time per element against n (log
scale) for every method, and a panel of comparisons, exchanges and moves per
element of every method the study counted; where the study measured element
types besides double, these panels for each type, one type below the other
(--types picks some). Each method has a colour and line
style of its own in every panel and every figure, and in the operations panels
each count a marker of its own; one legend, beside the panels, names them all.
Methods it does not know are drawn too, in a colour their names pick and the
line of their family, as the study's output says. Where the study ran at one size only, the panels set the
methods side by side instead. Where the study ran with repetitions, the median
is plotted.
"""

import argparse
import math
import sys

from inputs import COUNTERS, STUDY_ERRORS, command, load_study_file, report_failure
from inputs import StudyError, load_study as load  # noqa: F401 (this tool's reader, as its tests use it)
from plotting import DISTRIBUTIONS, check_image, colour, pyplot, save
from study_methods import Methods, methods_of

# Each method of heapbench, its standard-library counterpart and its plain
# form share a colour, in different lines, and so does the leaf search that
# varies it.
STYLE = {"bottom_up": ("C0", "-"), "top_down": ("C1", "-"), "drain": ("C2", "-"),
         "std_make_heap": ("C0", ":"), "std_push_heap": ("C1", ":"), "std_pop_heap": ("C2", ":"),
         "bottom_up_plain": ("C0", "--"), "top_down_plain": ("C1", "--"), "drain_plain": ("C2", "--"),
         "leaf_search": ("C0", "-."), "drain_leaf_search": ("C2", "-."), "mcdiarmid_reed": ("C7", "--"),
         "pass": ("C7", "-")}
# Methods without a style of their own take one of the colours left, by their
# names, in their family's line (dash-dot where the family is none of these).
OTHER_COLOURS = ("C3", "C4", "C5", "C6", "C8", "C9")
FAMILY_LINES = {"engineered": "-", "standard_library": ":", "plain": "--", "floor": "-"}
OTHER_LINE = "-."
# The marker of each count in the operations panels, and of times.
MARKERS = {"comparisons": "o", "exchanges": "x", "moves": "^"}
TIME_MARKER = "."


def in_order(names, known):
    """names, those in known first and in its order, then the rest sorted."""
    return [n for n in known if n in names] + sorted(set(names) - set(known))


def styles(methods, kinds=None):
    """(colour, line) for each of methods: STYLE's, or a colour its name picks
    in the line of its family, as kinds (a study_methods.Methods) says."""
    kinds = kinds or Methods()
    return {m: STYLE[m] if m in STYLE else (colour(m, palette=OTHER_COLOURS),
                                            FAMILY_LINES.get(kinds.family(m), OTHER_LINE)) for m in methods}


def draw(study):
    """The figure described above, of a Study: the panels of each type in
    rows of their own, one type below the other, each title naming its type
    where the study measured types besides double."""
    plt = pyplot()
    from matplotlib.lines import Line2D

    kinds = methods_of(study)
    methods = kinds.in_order({m for medians in study.values() for m, _ in medians})
    style = styles(methods, kinds)
    columns = 3
    heights = [math.ceil(len({d for _, d in medians}) * 2 / columns) for medians in study.values()]
    figure, axes = plt.subplots(sum(heights), columns, figsize=(5 * columns, 3.8 * sum(heights)), squeeze=False)
    counted, top = set(), 0
    for (type_name, medians), height in zip(study.items(), heights):
        title = "%s: " % type_name if study.shows_types() else ""
        counted |= draw_type(axes[top:top + height], medians, style, title)
        top += height
    figure.tight_layout()
    handles = [Line2D([], [], color=style[m][0], linestyle=style[m][1], label=m) for m in methods]
    handles += [Line2D([], [], color="black", linestyle="none", marker=MARKERS[c], fillstyle="none", label=c)
                for c in COUNTERS if c in counted]
    figure.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.0, 1.0), fontsize="small")
    return figure


def draw_type(axes, medians, style, title):
    """Draws one type's medians into the rows of panels axes, a pair per
    distribution, each title after title; returns the counters drawn."""
    distributions = in_order({d for _, d in medians}, DISTRIBUTIONS)
    methods = methods_of(medians).in_order({m for m, _ in medians})
    sizes_measured = {n for by_size in medians.values() for n in by_size}
    # At one size, each method has a place of its own along the x axis.
    one_size = min(sizes_measured) if len(sizes_measured) == 1 else None

    def along(method, sizes):
        return sizes if one_size is None else [methods.index(method)] * len(sizes)

    panels = iter(axes.flat)
    counted = set()
    for distribution in distributions:
        times, counts = next(panels), next(panels)
        for method in methods:
            by_size = medians.get((method, distribution), {})
            colour, line = style[method]
            sizes = sorted(by_size)
            if sizes:
                times.plot(along(method, sizes), [by_size[n]["ns"] for n in sizes], color=colour, linestyle=line,
                           marker=TIME_MARKER, label=method)
            for counter in COUNTERS:
                sizes = [n for n in sorted(by_size) if counter in by_size[n]]
                if sizes:
                    counted.add(counter)
                    counts.plot(along(method, sizes), [by_size[n][counter] for n in sizes], color=colour,
                                linestyle=line, marker=MARKERS[counter], fillstyle="none",
                                label="%s %s" % (method, counter))
        times.set(title="%stime per element, %s" % (title, distribution), ylabel="ns per element")
        times.set_yscale("log")
        counts.set(title="%soperations per element, %s" % (title, distribution), ylabel="per element")
        for panel in (times, counts):
            if one_size is None:
                panel.set(xlabel="n")
                panel.set_xscale("log", base=2)
            else:
                panel.set(xlabel="method, n = %d" % one_size, xlim=(-0.5, len(methods) - 0.5))
                panel.set_xticks(range(len(methods)), methods, rotation=45, ha="right", fontsize="small")
            panel.grid(alpha=0.3)
    for unused in panels:
        unused.set_visible(False)
    return counted


def plot(study, path):
    """Draws the figure described above of a Study into path."""
    save(draw(study), path, dpi=90)


@command
def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", help="heapbench-study's JSON output, or - for standard input")
    parser.add_argument("png", help="the PNG file to write")
    parser.add_argument("--types", metavar="TYPE,...", help="draw these element types only (default: every one)")
    args = parser.parse_args(argv)
    check_image(args.png, [args.json])
    try:
        study = load_study_file(args.json, args.types)
    except STUDY_ERRORS as error:
        return report_failure(args.json, error)
    plot(study, args.png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
