"""What the tools share for drawing: matplotlib, set up to write PNG files
only; which names an image may be written to; how it is written; and the
colours that names have in every figure."""

import contextlib
import os
import stat
import tempfile
import zlib

from inputs import CannotWrite, MissingModule, Refused, check_standard_output, identity, refuse_input_as_output

# The one format the tools write, and the end of a file's name that asks for it.
FORMAT = "PNG"
SUFFIX = ".png"
# The study's inputs, in the order that figures give them; each has the colour
# of its place here. A test holds it to the inputs of a fresh study run.
DISTRIBUTIONS = ("rand15", "rand31", "ascending", "descending", "equal", "four", "gauss", "organ", "heaped",
                 "sixteen")
PALETTE = tuple("C%d" % i for i in range(10))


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


def colour(name, known=(), palette=PALETTE):
    """The colour of name in every figure, whatever else the figure shows: that
    of its place in known, else one that the name alone picks."""
    if name in known:
        return palette[known.index(name) % len(palette)]
    return palette[zlib.crc32(name.encode()) % len(palette)]


def shared_bins(values, count=40):
    """count bins of equal width over values, to draw several samples' bars on
    the same bins so that they compare; count alone where values do not spread."""
    low, high = (min(values), max(values)) if values else (0.0, 1.0)
    return [low + (high - low) * i / count for i in range(count + 1)] if high > low else count


def replaceable(path):
    """Whether path names a regular file or none, which an image replaces
    whole, rather than a device, a pipe or a folder, which it is written into."""
    try:
        return stat.S_ISREG(os.stat(path).st_mode)
    except OSError:
        return True


def check_image(path, inputs):
    """Raises Refused unless path may take an image: a name that ends in
    SUFFIX (or a device or pipe, whatever its name), and none of inputs."""
    if path == "-":
        raise Refused("-: not written: an image goes to a file, not to standard output; name a %s file" % SUFFIX)
    refuse_input_as_output(path, identity(path), inputs)
    if replaceable(path) and not path.lower().endswith(SUFFIX):
        raise Refused("%s: not written: the tools write %s images only; name a %s file" % (path, FORMAT, SUFFIX))


def check_outputs(inputs, image=None):
    """Raises Refused unless a tool that prints, and draws into image where one
    is named, may write them: standard output first, then the image, both
    checked before any input is read."""
    check_standard_output(inputs)
    if image:
        check_image(image, inputs)


def write_whole(path, write):
    """Calls write(file) to make the file at path: a regular file through a
    temporary file beside it, renamed over it once whole, so that a failure
    leaves what was there; a device or pipe straight. Raises CannotWrite."""
    if not replaceable(path):
        try:
            with open(path, "wb") as target:
                write(target)
        except OSError as error:
            raise CannotWrite(path, error) from None
        return
    real = os.path.realpath(path)  # a link is kept, and its file replaced
    temporary = None
    try:
        try:
            mode = stat.S_IMODE(os.stat(real).st_mode)
        except FileNotFoundError:
            mode = 0o666 & ~umask()
        handle, temporary = tempfile.mkstemp(dir=os.path.dirname(real), prefix="." + os.path.basename(real) + ".")
        with os.fdopen(handle, "wb") as target:
            write(target)
            target.flush()
            os.fsync(target.fileno())
        os.chmod(temporary, mode)
        os.replace(temporary, real)
        temporary = None
    except OSError as error:
        raise CannotWrite(path, error) from None
    finally:
        if temporary is not None:
            with contextlib.suppress(OSError):
                os.remove(temporary)


def umask():
    """The process's file mode creation mask."""
    mask = os.umask(0o22)
    os.umask(mask)
    return mask


def save(figure, path, dpi):
    """Writes figure, laid out, to path as PNG, with whatever lies outside its
    panels, and frees it; raises CannotWrite if path cannot be written, and
    leaves what was there before."""
    try:
        write_whole(path, lambda target: figure.savefig(target, dpi=dpi, format=FORMAT.lower(),
                                                        bbox_inches="tight"))
    finally:
        pyplot().close(figure)
