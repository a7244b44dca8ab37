#!/usr/bin/env python3
"""Prints what each heap algorithm costs apart from its engineering, from
heapbench-study's JSON output: for each distribution and size measured, the
median time of top_down over bottom_up for the plain methods and for the
engineered ones, and of each engineered method over its plain one. With
--plot FILE.png it also draws these ratios against n; with --counts
INPUT/N it prints instead every method's time and counts per element on that
input and size; with --floor, instead, each of heapbench's methods' time over
that of the pass, which reads and writes every element once, beside its time
over the standard library's counterpart.

Where the study measured element types besides double, each table has a
type column and each type its rows, and the figure repeats its panels for
each type (--types picks some). Which methods are engineered, their plain
forms, their counterparts and the pass are taken from the study's output
(see tools/study_methods.py).
"""

import argparse
import re
import sys

import inputs
from inputs import BAD_INPUT, COUNTERS, STUDY_ERRORS, command, load_study_file, nothing_to_compare, report_failure
from plotting import DISTRIBUTIONS, check_outputs, colour, pyplot, save
import study_names
from study_methods import methods_of

# The two builds that the first two ratios set against each other.
TOP_DOWN, BOTTOM_UP = "top_down", "bottom_up"


def columns(methods):
    """Each ratio, as (heading, the method over, the method under), of the
    study's methods: top-down over bottom-up, plain and engineered, then
    each engineered method over its plain form."""
    plain = methods.plain_form
    return (("top-down/bottom-up plain", plain(TOP_DOWN), plain(BOTTOM_UP)),
            ("top-down/bottom-up engineered", TOP_DOWN, BOTTOM_UP)) + \
        tuple(("%s engineered/plain" % m, m, plain(m)) for m in methods.of_family("engineered"))


def floor_columns(methods):
    """Each ratio of --floor: each engineered method's time over the pass's
    (the floor), beside its time over its standard library counterpart's."""
    floors = methods.of_family("floor")[:1]
    return tuple(("%s/%s" % (ours, under), ours, under)
                 for ours, standard in methods.counterparts for under in floors + [standard])


def pairs_of(columns):
    """The (over, under) of each ratio of columns."""
    return tuple((over, under) for _, over, under in columns)


def ratios(medians, columns_=None):
    """Rows of (distribution, n, [ratio or None per column]) for every size
    measured, the columns being columns() of the study's methods by default."""
    return inputs.ratios(medians, pairs_of(columns(methods_of(medians)) if columns_ is None else columns_))


def typed(study, rows_of):
    """Rows of (type, ...) of every type of a Study, type by type: each of
    rows_of(the type's medians) with its type before it."""
    return [(type_name,) + tuple(row) for type_name, medians in study.items() for row in rows_of(medians)]


def type_column(rows):
    """The width of the type column of typed rows, or None where the tables
    show none: where double is the only type."""
    types = list(dict.fromkeys(row[0] for row in rows))
    return max([len("type")] + [len(t) for t in types]) if study_names.shown(types) else None


def lead(width, text):
    """The type cell of a plain table's line, if it has a type column."""
    return "" if width is None else "%-*s " % (width, text)


def markdown_lead(width, text):
    """The type cell of a Markdown table's line, if it has a type column."""
    return "" if width is None else "| %s " % text


def input_and_size(text):
    """(input, n) from INPUT/N, an input in the study's spelling and n in
    digits 0 to 9, for argparse."""
    parts = re.fullmatch(r"([a-z0-9_]+)/([0-9]+)", text)
    if not parts:
        raise argparse.ArgumentTypeError("%r is not INPUT/N, such as rand31/66666" % text)
    return parts.group(1), int(parts.group(2))


def counts(medians, distribution, n):
    """Rows of (method, [ns, then each of COUNTERS, or None]) per element of
    every method that ran on distribution at n, in the order of the names."""
    rows = []
    for method, measured in sorted(medians):
        record = medians[(method, measured)].get(n) if measured == distribution else None
        if record:
            rows.append((method, [record["ns"]] + [record.get(c) for c in COUNTERS]))
    return rows


def figure(value):
    """A time or a count per element as the count tables print it."""
    return "-" if value is None else "%.3g" % value


def table_counts(rows, out):
    """Writes typed count rows to out as a plain table."""
    headings = ["ns"] + list(COUNTERS)
    types = type_column(rows)
    width = max([16] + [len(method) for _, method, _ in rows])
    out.write(lead(types, "type") + "%-*s" % (width, "method") + "".join(" %12s" % h for h in headings) + "\n")
    for type_name, method, values in rows:
        out.write(lead(types, type_name) + "%-*s" % (width, method) + "".join(" %12s" % figure(v) for v in values)
                  + "\n")


def markdown_counts(rows, out):
    """Writes typed count rows to out as a Markdown table."""
    headings = ["ns"] + list(COUNTERS)
    types = type_column(rows)
    out.write(markdown_lead(types, "type") + "| method |" + "".join(" %s |" % h for h in headings) + "\n")
    out.write(markdown_lead(types, "---") + "|---|" + "---:|" * len(headings) + "\n")
    for type_name, method, values in rows:
        out.write(markdown_lead(types, type_name) + "| `%s` |" % method + "".join(" %s |" % figure(v) for v in values)
                  + "\n")


def cell(ratio):
    """A ratio as the tables print it."""
    return "-" if ratio is None else "%.2f" % ratio


def table(rows, out, columns):
    """Writes typed rows to out as a plain table, a column per ratio of columns."""
    headings = [heading for heading, _, _ in columns]
    types = type_column(rows)
    out.write(lead(types, "type") + "%-11s %9s" % ("input", "n") + "".join("  %s" % h for h in headings) + "\n")
    for type_name, distribution, n, row in rows:
        cells = "".join("  %*s" % (len(h), cell(r)) for h, r in zip(headings, row))
        out.write(lead(types, type_name) + "%-11s %9d%s\n" % (distribution, n, cells))


def markdown(rows, out, columns):
    """Writes typed rows to out as a Markdown table, a column per ratio of columns."""
    types = type_column(rows)
    out.write(markdown_lead(types, "type") + "| input | n |" + "".join(" %s |" % h for h, _, _ in columns) + "\n")
    out.write(markdown_lead(types, "---") + "|---|---:|" + "---:|" * len(columns) + "\n")
    for type_name, distribution, n, row in rows:
        out.write(markdown_lead(types, type_name) + "| %s | %d |" % (distribution, n)
                  + "".join(" %s |" % cell(r) for r in row) + "\n")


def block_rows(columns):
    """The rows of panels of one type's ratios of columns."""
    return 1 + max(1, -(-(len(columns) - 2) // 3))


def draw(rows, columns, types=()):
    """A figure of each ratio of columns against n, a line per distribution:
    the two of top-down over bottom-up above on one scale, those of
    engineered over plain below, three a row, on another. At one n, the
    distributions side by side instead. Given types, rows are typed and the
    panels repeat for each type, one below the other, each title naming it."""
    plt = pyplot()
    height = block_rows(columns)
    blocks = [(t, [row[1:] for row in rows if row[0] == t]) for t in types] or [(None, rows)]
    figure, axes = plt.subplots(height * len(blocks), 3, figsize=(15, 3.8 * height * len(blocks)), squeeze=False)
    for place, (type_name, block) in enumerate(blocks):
        draw_block(axes[place * height:(place + 1) * height], block, columns,
                   "" if type_name is None else "%s: " % type_name)
    figure.tight_layout()
    return figure


def draw_block(axes, rows, columns, title):
    """Draws the panels of draw() of one type's rows into axes, each title
    after title."""
    from matplotlib.ticker import FormatStrFormatter, LogLocator, NullFormatter

    below = len(columns) - 2
    panels = [axes[0][0], axes[0][1]] + list(axes[1:].flat)[:below]
    axes[0][0].sharey(axes[0][1])
    for panel in panels[3:]:
        panel.sharey(panels[2])
    for unused in list(axes[1:].flat)[below:]:
        unused.set_visible(False)
    distributions = sorted({d for d, _, _ in rows})
    sizes = {n for _, n, _ in rows}
    one_size = min(sizes) if len(sizes) == 1 else None
    legend = {}
    for index, (panel, (heading, _, _)) in enumerate(zip(panels, columns)):
        for place, distribution in enumerate(distributions):
            points = [(n if one_size is None else place, row[index]) for d, n, row in rows
                      if d == distribution and row[index] is not None]
            if points:
                legend[distribution], = panel.plot(*zip(*points), color=colour(distribution, DISTRIBUTIONS),
                                                   marker=".", label=distribution)
        panel.axhline(1.0, color="grey", linewidth=0.8)
        panel.set(title=title + heading, ylabel="ratio of median times")
        if one_size is None:
            panel.set(xlabel="n")
            panel.set_xscale("log", base=2)
        else:
            panel.set(xlabel="input, n = %d" % one_size, xlim=(-0.5, len(distributions) - 0.5))
            panel.set_xticks(range(len(distributions)), distributions, rotation=45, ha="right")
        panel.set_yscale("log")
        panel.yaxis.set_major_locator(LogLocator(base=10, subs=(1.0, 2.0, 5.0)))
        panel.yaxis.set_major_formatter(FormatStrFormatter("%g"))
        panel.yaxis.set_minor_formatter(NullFormatter())
        panel.grid(alpha=0.3)
    # The free panel holds the one legend, of every distribution drawn.
    axes[0][2].axis("off")
    if legend:
        names = [d for d in distributions if d in legend]
        axes[0][2].legend([legend[d] for d in names], names, title="input", loc="center")


def plot(rows, columns, path, types=()):
    """Draws the figure of draw(rows, columns, types) into path."""
    save(draw(rows, columns, types), path, dpi=90)


@command
def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", help="heapbench-study's JSON output, or - for standard input")
    parser.add_argument("--plot", metavar="FILE.png", help="also draw the ratios into this PNG file")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    parser.add_argument("--counts", metavar="INPUT/N", type=input_and_size,
                        help="print every method's time and counts on this input and size instead")
    parser.add_argument("--floor", action="store_true",
                        help="print each method's time over the pass and over the standard library's instead")
    parser.add_argument("--types", metavar="TYPE,...", help="report these element types only (default: every one)")
    args = parser.parse_args(argv)
    if args.floor and (args.counts or args.plot):
        parser.error("--floor takes neither --counts nor --plot")
    check_outputs([args.json], args.plot)
    try:
        study = load_study_file(args.json, args.types)
    except STUDY_ERRORS as error:
        return report_failure(args.json, error)
    if args.counts:
        rows = typed(study, lambda medians: counts(medians, *args.counts))
        if not rows:
            sys.stderr.write("%s: no method ran on %s at n = %d\n" % ((args.json,) + args.counts))
            return BAD_INPUT
        (markdown_counts if args.markdown else table_counts)(rows, sys.stdout)
        return 0
    shown = (floor_columns if args.floor else columns)(methods_of(study))
    rows = typed(study, lambda medians: ratios(medians, shown))
    error = nothing_to_compare([row[1:] for row in rows], pairs_of(shown))
    if error:
        return report_failure(args.json, error)
    (markdown if args.markdown else table)(rows, sys.stdout, shown)
    if args.plot:
        if study.shows_types():
            plot(rows, shown, args.plot, list(study))
        else:
            plot([row[1:] for row in rows], shown, args.plot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
