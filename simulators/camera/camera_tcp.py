"""The simulated camera's TCP port: one listener for every TCP channel of the camera.

Each accepted connection is handed, by the tag of its first packet ("MO_O", "MO_V", "MO_M"),
to the handler that a channel module registered with `register`. A connection whose first tag
nobody handles is closed.
"""
import socket
import struct
import threading

HEADER = struct.Struct("<4sHB8sII")  # tag, command, scramble flag, key, payload length, copy

_handlers = {}


def register(tag, handler):
    """handler(conn, first_header_bytes, args) runs on a thread of its own per connection."""
    _handlers[tag] = handler


def packet(tag, command, payload=b""):
    return HEADER.pack(tag, command, 0, b"\0" * 8, len(payload), len(payload)) + payload


def unscramble(flag, key, payload):
    if flag != 1:
        return payload
    return bytes(b ^ key[i % 8] for i, b in enumerate(payload))


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def read_packet(conn, head=None, max_payload=1 << 20):
    """Reads one whole packet; returns (tag, command, payload). `head` is an already read header."""
    head = head if head is not None else recv_exact(conn, HEADER.size)
    tag, command, flag, key, length, _copy = HEADER.unpack(head)
    if length > max_payload:
        raise ConnectionError("payload of %d bytes" % length)
    return tag, command, unscramble(flag, key, recv_exact(conn, length))


def _serve(conn, args):
    try:
        head = recv_exact(conn, HEADER.size)
    except (OSError, ConnectionError):
        conn.close()
        return
    handler = _handlers.get(head[:4])
    if handler is None:
        conn.close()
        return
    handler(conn, head, args)


def start(bind, port, args, ready=None, receive_buffer=None):
    """Listens on (bind, port) and serves connections on threads; returns the listening socket.
    With receive_buffer the connections get that small a receive buffer (set before listening,
    so that the window offered to the peer is small from the start)."""
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if receive_buffer:
        server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    server.bind((bind, port))
    server.listen(8)

    def accept_loop():
        while True:
            conn, _ = server.accept()
            threading.Thread(target=_serve, args=(conn, args), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    return server
