#!/usr/bin/env python3
"""Prints what each heap algorithm costs apart from its engineering, from
heapbench-study's JSON output: for each distribution and size measured, the
median time of top_down over bottom_up for the plain methods and for the
engineered ones, and of each engineered method over its plain one. With
--plot FILE.png it also draws these ratios against n.

A plain method is named as its engineered one with "_plain" after it.
"""

import argparse
import sys

from plot_study import StudyError, load_file
from plotting import pyplot, save

ENGINEERED = ("bottom_up", "top_down", "drain")
PLAIN_SUFFIX = "_plain"
# Each ratio: its heading, and the methods whose median times it divides.
RATIOS = (("top-down/bottom-up plain", "top_down" + PLAIN_SUFFIX, "bottom_up" + PLAIN_SUFFIX),
          ("top-down/bottom-up engineered", "top_down", "bottom_up")) + \
    tuple(("%s engineered/plain" % m, m, m + PLAIN_SUFFIX) for m in ENGINEERED)


def ratios(medians):
    """Rows of (distribution, n, [ratio or None per RATIOS]) for every size measured."""
    rows = []
    keys = sorted({(d, n) for (_, d), by_size in medians.items() for n in by_size})
    for distribution, n in keys:
        row = []
        for _, over, under in RATIOS:
            a = medians.get((over, distribution), {}).get(n)
            b = medians.get((under, distribution), {}).get(n)
            row.append(a["ns"] / b["ns"] if a and b and b["ns"] > 0 else None)
        rows.append((distribution, n, row))
    return rows


def cell(ratio):
    """A ratio as the tables print it."""
    return "-" if ratio is None else "%.2f" % ratio


def table(rows, out):
    """Writes rows to out as a plain table, a column per ratio."""
    headings = [heading for heading, _, _ in RATIOS]
    out.write("%-11s %9s" % ("data", "n") + "".join("  %s" % h for h in headings) + "\n")
    for distribution, n, row in rows:
        cells = "".join("  %*s" % (len(h), cell(r)) for h, r in zip(headings, row))
        out.write("%-11s %9d%s\n" % (distribution, n, cells))


def markdown(rows, out):
    """Writes rows to out as a Markdown table."""
    out.write("| input | n |" + "".join(" %s |" % h for h, _, _ in RATIOS) + "\n")
    out.write("|---|---:|" + "---:|" * len(RATIOS) + "\n")
    for distribution, n, row in rows:
        out.write("| %s | %d |" % (distribution, n) + "".join(" %s |" % cell(r) for r in row) + "\n")


def plot(rows, path):
    """Draws each ratio against n, a line per distribution, into path: the two
    of top-down over bottom-up above on one scale, the three of engineered
    over plain below on another."""
    plt = pyplot()
    from matplotlib.ticker import FormatStrFormatter, LogLocator, NullFormatter

    figure, axes = plt.subplots(2, 3, figsize=(15, 7.6))
    panels = [axes[0][0], axes[0][1], axes[1][0], axes[1][1], axes[1][2]]
    for row in axes:
        row[0].sharey(row[1])
    axes[1][2].sharey(axes[1][0])
    distributions = sorted({d for d, _, _ in rows})
    for index, (panel, (heading, _, _)) in enumerate(zip(panels, RATIOS)):
        for colour, distribution in enumerate(distributions):
            points = [(n, row[index]) for d, n, row in rows if d == distribution and row[index] is not None]
            if points:
                panel.plot(*zip(*points), color="C%d" % colour, marker=".", label=distribution)
        panel.axhline(1.0, color="grey", linewidth=0.8)
        panel.set(title=heading, xlabel="n", ylabel="ratio of median times")
        panel.set_xscale("log", base=2)
        panel.set_yscale("log")
        panel.yaxis.set_major_locator(LogLocator(base=10, subs=(1.0, 2.0, 5.0)))
        panel.yaxis.set_major_formatter(FormatStrFormatter("%g"))
        panel.yaxis.set_minor_formatter(NullFormatter())
        panel.grid(alpha=0.3)
    # The free panel holds the one legend.
    axes[0][2].axis("off")
    handles, labels = panels[0].get_legend_handles_labels()
    if handles:
        axes[0][2].legend(handles, labels, title="input", loc="center")
    save(figure, path, dpi=90)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", help="heapbench-study's JSON output, or - for standard input")
    parser.add_argument("--plot", metavar="FILE.png", help="also draw the ratios into this PNG file")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = parser.parse_args(argv)
    name = "<stdin>" if args.json == "-" else args.json
    try:
        medians = load_file(args.json)
    except OSError as error:
        sys.stderr.write("%s: cannot read: %s\n" % (name, error.strerror))
        return 2
    except (StudyError, UnicodeDecodeError) as error:
        sys.stderr.write("%s: %s\n" % (name, error))
        return 1
    rows = ratios(medians)
    (markdown if args.markdown else table)(rows, sys.stdout)
    if args.plot:
        plot(rows, args.plot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
