"""What the simulated HTTP peers share: a threaded server on Python's own HTTP server, started on
a port (0 picks a free one that is written to a file) and served until the process ends."""
import http.server
import os
import socketserver
import threading


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(handler, bind, port, port_file, options):
    """Serves `handler` for ever. The handler finds `options` as self.server.options, a lock as
    self.server.lock and an event that is set at the end as self.server.stopping."""
    server = Server((bind, port), handler)
    server.options = options
    server.lock = threading.Lock()
    server.stopping = threading.Event()
    server.count = 0
    if port_file:
        with open(port_file + ".tmp", "w") as f:
            f.write(str(server.server_address[1]))
        os.replace(port_file + ".tmp", port_file)
    try:
        server.serve_forever()
    finally:
        server.stopping.set()
