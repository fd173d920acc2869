#!/usr/bin/python3
# ppmd_encode: PPMd variant I (revision 1) coding of standard input to standard
# output with the public PPMd code (Debian's python3-ppmd), the stream without
# header up to and including its end mark, as the weather service codes its
# text products.
#   ppmd_encode.py ORDER MEMORY RESTORE < original > stream
# RESTORE: 0 restart the model, 1 cut off (when its memory fills).
# Run by Debian's own /usr/bin/python3, which has the ppmd module.
import io
import sys

import ppmd


def main():
    if len(sys.argv) != 4:
        sys.stderr.write("usage: ppmd_encode.py ORDER MEMORY RESTORE < original > stream\n")
        return 2
    order, memory, restore = (int(a) for a in sys.argv[1:])
    data = sys.stdin.buffer.read()
    out = io.BytesIO()
    encoder = ppmd.Ppmd8Encoder(out, order, memory, restore)
    encoder.encode(data)
    encoder.flush()  # writes the end mark
    sys.stdout.buffer.write(out.getvalue())
    return 0


if __name__ == "__main__":
    sys.exit(main())
