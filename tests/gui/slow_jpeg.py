"""A valid grey progressive JPEG that is slow to decode: a large frame and many scans.

Every scan after the first repeats the same empty pass over all the coefficient blocks; a
decoder must walk every block for each one. slow_jpeg(5700, 20000) is about 1 MB.
"""
import struct


class _Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc = 0
                self.n = 0

    def done(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)
        return bytes(self.out)


def _segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def slow_jpeg(side=5700, scans=20000):
    blocks = ((side + 7) // 8) ** 2
    head = b"\xff\xd8"
    head += _segment(0xDB, b"\x00" + b"\x01" * 64)  # quantisation: all ones
    head += _segment(0xC2, struct.pack(">BHHB", 8, side, side, 1) + b"\x01\x11\x00")  # progressive, grey
    # One code each: '0' is a DC difference of 0; '0' in AC is a run of 2^14 + 14 bits of blocks.
    head += _segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    head += _segment(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\xe0")

    dc = _Bits()
    for _ in range(blocks):
        dc.put(0, 1)
    body = _segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + dc.done()

    ac = _Bits()
    left = blocks
    while left > 0:
        run = min(left, 32767)
        if run < 16384:  # the last short run: split so each fits a code of 2^14 or more
            run = left
        ac.put(0, 1)
        ac.put(max(run - 16384, 0), 14)
        left -= run
    ac_scan = _segment(0xDA, b"\x01\x01\x00\x01\x3f\x00") + ac.done()
    return head + body + ac_scan * (scans - 1) + b"\xff\xd9"


if __name__ == "__main__":
    import sys
    side = int(sys.argv[2]) if len(sys.argv) > 2 else 5700
    scans = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    with open(sys.argv[1], "wb") as f:
        f.write(slow_jpeg(side, scans))
