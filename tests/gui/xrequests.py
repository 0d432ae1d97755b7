"""What a window manager, a panel or a task switcher asks of a window, sent from outside
over the X protocol itself (stdlib only; the server takes local clients without a cookie).

  close(wid)          WM_DELETE_WINDOW straight to the window, as a window manager sends it
  close_via_wm(wid)   _NET_CLOSE_WINDOW to the root, as a panel or task switcher asks
  dock(x, y, w, h, strut)  a panel: a dock window reserving the strut (twelve values)
  server_time()       the server's time now, as a launcher stamps a startup notification
"""
import os
import socket
import struct


class XConnection:
    def __init__(self, display):
        number = display.split(":")[1].split(".")[0]
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect("/tmp/.X11-unix/X" + number)
        self.sock.sendall(b"l\0" + struct.pack("<HHHH", 11, 0, 0, 0) + b"\0\0")
        head = self._read(8)
        extra = self._read(struct.unpack("<H", head[6:8])[0] * 4)
        if head[0] != 1:
            raise RuntimeError("X server refused the connection: %r" % extra[:head[1]])
        vendor_len, _, screens, formats = struct.unpack("<HHBB", extra[16:22])
        at = 32 + (vendor_len + 3) // 4 * 4 + 8 * formats
        self.root = struct.unpack("<I", extra[at:at + 4])[0]
        self.id_base = struct.unpack("<I", extra[4:8])[0]
        self.ids = 0
        self.atoms = {}

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("X server closed the connection")
            data += chunk
        return data

    def atom(self, name):
        if name not in self.atoms:
            raw = name.encode()
            pad = (4 - len(raw) % 4) % 4
            self.sock.sendall(struct.pack("<BBHH2x", 16, 0, 2 + (len(raw) + pad) // 4, len(raw)) + raw + b"\0" * pad)
            while True:  # errors of earlier requests (a window gone) come first
                reply = self._read(32)
                if reply[0] == 1:
                    reply += self._read(struct.unpack("<I", reply[4:8])[0] * 4)
                    self.atoms[name] = struct.unpack("<I", reply[8:12])[0]
                    break
        return self.atoms[name]

    def client_message(self, dest, window, type_name, data, mask):
        values = (list(data) + [0] * 5)[:5]
        event = struct.pack("<BBHII5I", 33, 32, 0, window, self.atom(type_name), *values)
        self.sock.sendall(struct.pack("<BBHII", 25, 0, 11, dest, mask) + event)

    def close(self, wid):
        self.client_message(wid, wid, "WM_PROTOCOLS", [self.atom("WM_DELETE_WINDOW"), 0], 0)

    def close_via_wm(self, wid):
        # SubstructureRedirect | SubstructureNotify: only the window manager hears it.
        self.client_message(self.root, wid, "_NET_CLOSE_WINDOW", [0, 2], 0x180000)

    def set_property(self, window, name, type_name, values):
        data = struct.pack("<%dI" % len(values), *values)
        self.sock.sendall(struct.pack("<BBHIIIB3xI", 18, 0, 6 + len(values), window, self.atom(name),
                                      self.atom(type_name), 32, len(values)) + data)

    def dock(self, x, y, w, h, strut):
        """Maps a dock window that lives as long as this connection."""
        self.ids += 1
        wid = self.id_base | self.ids
        # CreateWindow, InputOutput, a black background.
        self.sock.sendall(struct.pack("<BBHIIhhHHHHII", 1, 0, 9, wid, self.root, x, y, w, h, 0, 1, 0, 0x2) +
                          struct.pack("<I", 0))
        self.set_property(wid, "_NET_WM_WINDOW_TYPE", "ATOM", [self.atom("_NET_WM_WINDOW_TYPE_DOCK")])
        self.set_property(wid, "_NET_WM_STRUT_PARTIAL", "CARDINAL", list(strut))
        self.sock.sendall(struct.pack("<BxHI", 8, 2, wid))  # MapWindow
        self.sync()
        return wid

    def server_time(self):
        """The stamp of a property change on a window of this connection's own."""
        self.ids += 1
        wid = self.id_base | self.ids
        # CreateWindow, InputOnly, hearing PropertyChange; then a change appending nothing.
        self.sock.sendall(struct.pack("<BBHIIhhHHHHII", 1, 0, 9, wid, self.root, 0, 0, 1, 1, 0, 2, 0, 0x800) +
                          struct.pack("<I", 0x400000))
        self.sock.sendall(struct.pack("<BBHIIIB3xI", 18, 2, 6, wid, self.atom("WM_NAME"), self.atom("STRING"), 8, 0))
        while True:
            event = self._read(32)
            if event[0] == 1:  # a reply: skip its extra length
                self._read(struct.unpack("<I", event[4:8])[0] * 4)
            elif event[0] & 0x7f == 28 and struct.unpack("<I", event[4:8])[0] == wid:  # PropertyNotify
                return struct.unpack("<I", event[12:16])[0]

    def sync(self):
        """Waits until the server has handled everything sent so far (GetInputFocus round trip)."""
        self.sock.sendall(struct.pack("<BxH", 43, 1))
        while True:
            reply = self._read(32)
            if reply[0] == 1:
                return

    def shutdown(self):
        self.sock.close()


def connect(display):
    return XConnection(display)


if __name__ == "__main__":
    import sys
    c = connect(os.environ["DISPLAY"])
    getattr(c, sys.argv[1])(int(sys.argv[2], 0))
    c.sync()
