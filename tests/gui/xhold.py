"""An X display reached through a socket of this test's own, as over a slow link: the
first connections pass at once, a later one waits for go() before it reaches the server.
Everything passes as sent, descriptors included (shared memory images)."""
import array
import os
import socket
import threading

FDS = socket.CMSG_SPACE(16 * array.array("i").itemsize)


def _pump(src, dst):
    try:
        while True:
            data, ancillary, _, _ = src.recvmsg(1 << 16, FDS)
            if not data:
                break
            fds = array.array("i")
            for level, kind, payload in ancillary:
                if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                    fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
            dst.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, fds)] if fds else [])
            for fd in fds:
                os.close(fd)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class HeldDisplay:
    def __init__(self, display, passing):
        """display: the real one (":N"); passing: how many connections go through at once."""
        self.server = "/tmp/.X11-unix/X" + display.split(":")[1].split(".")[0]
        self.passing = passing
        self.number = next(n for n in range(7000, 8000) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
        self.display = ":%d" % self.number
        self.path = "/tmp/.X11-unix/X%d" % self.number
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(8)
        self.released = threading.Event()
        self.held = threading.Event()  # a connection is waiting
        self.sockets = [self.listener]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        count = 0
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            count += 1
            self.sockets.append(client)
            threading.Thread(target=self._serve, args=(client, count > self.passing), daemon=True).start()

    def _serve(self, client, hold):
        if hold:
            self.held.set()
            self.released.wait()
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sockets.append(upstream)
        upstream.connect(self.server)
        threading.Thread(target=_pump, args=(upstream, client), daemon=True).start()
        _pump(client, upstream)

    def go(self):
        self.released.set()

    def close(self):
        self.released.set()
        for s in self.sockets:
            for end in (lambda: s.shutdown(socket.SHUT_RDWR), s.close):
                try:
                    end()
                except OSError:
                    pass
        try:
            os.unlink(self.path)
        except OSError:
            pass
