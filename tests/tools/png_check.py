"""Tells a real PNG image from a file that only looks like one."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(path):
    """(width, height) of the PNG at path, after checking its header chunk's CRC
    and decoding the whole image with matplotlib; raises AssertionError if it
    is not a real, non-blank image."""
    with open(path, "rb") as image:
        data = image.read()
    assert data.startswith(SIGNATURE), "no PNG signature"
    length, kind = struct.unpack(">I4s", data[8:16])
    assert kind == b"IHDR" and length == 13, "no header chunk"
    header = data[16:29]
    (crc,) = struct.unpack(">I", data[29:33])
    assert zlib.crc32(kind + header) == crc, "header chunk damaged"
    width, height = struct.unpack(">II", header[:8])

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.image

    pixels = matplotlib.image.imread(path)
    assert pixels.shape[:2] == (height, width), "decoded size differs from the header"
    assert pixels.std() > 0.01, "the image is blank"
    return width, height
