"""What every simulated UDP device shares: its command-line options for the socket, the record of
received datagrams and the ready file, and the receive loop. The packet code of each device is its own."""
import os
import socket


def add_socket_arguments(parser, port):
    parser.add_argument("--bind", default="0.0.0.0")
    parser.add_argument("--port", type=int, default=port, help="0 takes any free port (see --ready-file)")
    parser.add_argument("--record", help="file that receives every datagram the device gets, one hex line each")
    parser.add_argument("--ready-file", help="file that receives the bound port once the socket is ready")
    parser.add_argument("--no-apply", action="store_true", help="record configurations without taking them")


def open_socket(args, broadcast=True):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if broadcast:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.bind((args.bind, args.port))
    return sock


def announce(args, sock):
    """Writes the bound port to the ready file (atomically), once the device can receive."""
    if args.ready_file:
        with open(args.ready_file + ".tmp", "w") as f:
            f.write("%d\n" % sock.getsockname()[1])
        os.replace(args.ready_file + ".tmp", args.ready_file)


def record(args, datagram):
    if args.record:
        with open(args.record, "a") as f:
            f.write(datagram.hex() + "\n")


def serve(args, sock, handle):
    """Records every datagram and hands it to handle(datagram, sender), for ever."""
    while True:
        datagram, sender = sock.recvfrom(65536)
        record(args, datagram)
        handle(datagram, sender)
