"""What the tools share for drawing: matplotlib, set up to write files only."""

import contextlib
import os

from inputs import CannotWrite, MissingModule


def pyplot():
    """matplotlib's pyplot on its file-only backend; raises MissingModule if
    there is no matplotlib."""
    try:
        import matplotlib
    except ImportError:
        raise MissingModule("matplotlib", "python3-matplotlib") from None
    matplotlib.use("Agg")
    import matplotlib.pyplot

    return matplotlib.pyplot


def shared_bins(values, count=40):
    """count bins of equal width over values, to draw several samples' bars on
    the same bins so that they compare; count alone where values do not spread."""
    low, high = (min(values), max(values)) if values else (0.0, 1.0)
    return [low + (high - low) * i / count for i in range(count + 1)] if high > low else count


def save(figure, path, dpi):
    """Writes figure, laid out, to path as PNG, with whatever lies outside its
    panels, and frees it; raises CannotWrite if path cannot be written, and
    leaves no cut image there."""
    try:
        try:
            target = open(path, "wb")
        except OSError as error:
            raise CannotWrite(path, error) from None
        try:
            with target:
                figure.savefig(target, dpi=dpi, format="png", bbox_inches="tight")
        except OSError as error:
            if os.path.isfile(path):
                with contextlib.suppress(OSError):
                    os.remove(path)
            raise CannotWrite(path, error) from None
    finally:
        pyplot().close(figure)
