"""What the tools share for drawing: matplotlib, set up to write files only."""

import sys


def pyplot():
    """matplotlib's pyplot on its file-only backend; exits with advice if missing."""
    try:
        import matplotlib
    except ImportError:
        sys.exit("plotting needs matplotlib for %s (on Debian: apt-get install python3-matplotlib,"
                 " then use /usr/bin/python3)" % sys.executable)
    matplotlib.use("Agg")
    import matplotlib.pyplot

    return matplotlib.pyplot


def save(figure, path, dpi):
    """Lays out figure, writes it to path as PNG and frees it."""
    figure.tight_layout()
    figure.savefig(path, dpi=dpi, format="png")
    pyplot().close(figure)
