#!/usr/bin/env python3
"""A simulated device of the comma-separated text families on UDP port 10000: family 1 ("IMAGIA"),
7 ("TOLVA") or 999 ("TOLVACAM").

It answers its family's query ("IMAGIAQUERY,0", "TOLVAQUERY,0" or "TOLVACAMQUERY,0") with one reply
line, and takes a configuration line ("IMAGIAQUERY,1,..." for family 1, "TOLVACAMQUERY,1,..." for
family 999) that names its MAC address and carries the account it accepts, so the next reply shows the
new values. Family 7 has no configuration line. Every datagram it receives is recorded. Its text code is
its own, written apart from Wendle's, so that a mistake on either side shows.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import udp_device  # noqa: E402

WORDS = {1: ("IMAGIAQUERY", "IMAGIAREPLY"), 7: ("TOLVAQUERY", "TOLVAREPLY"), 999: ("TOLVACAMQUERY", "TOLVACAMREPLY")}


def flag(on):
    return "1" if on else "0"


class Device:
    def __init__(self, a):
        self.a = a
        self.mac, self.ip, self.http_port = a.mac, a.ip, a.http_port
        self.mask, self.gateway, self.name = a.mask, a.gateway, a.name
        self.ddns_host, self.ddns_user, self.ddns_password = a.ddns_host, a.ddns_user, a.ddns_password
        self.mode, self.auto_dns, self.dns1, self.dns2 = a.mode, a.auto_dns, a.dns1, a.dns2

    def reply(self):
        a = self.a
        head = [WORDS[a.family][1], "0", self.mac, self.ip, a.port_text or str(self.http_port), self.mask,
                self.gateway, self.name, self.ddns_host, self.ddns_user, self.ddns_password]
        if a.family == 999:
            fields = head + [flag(self.mode == "pppoe"), flag(self.mode == "dhcp"), flag(self.auto_dns),
                             self.dns1, self.dns2, a.version]
        else:
            major, minor, build = (a.version.split(".") + ["", "", ""])[:3]
            fields = head + [str(a.port_in_url), major, minor, build, flag(self.mode == "pppoe"),
                             flag(self.mode == "dhcp"), flag(self.auto_dns), self.dns1, self.dns2,
                             a.field20, str(a.sub_type)]
        if a.fields:
            fields = fields[:a.fields]
        return ",".join(fields).encode("latin-1")

    def configure(self, f):
        """f: the configuration line's fields. Family 1 carries the name after the gateway."""
        a = self.a
        named = a.family == 1
        expected = 19 if named else 18
        if len(f) != expected or f[1] != "1" or f[2] != self.mac:
            return
        user, password = f[-2], f[-1]
        if (user, password) != (a.user, a.password) or a.no_apply:
            return
        values = f[3:-2]
        if named:
            new_mac, ip, port, mask, gateway, name = values[:6]
            rest = values[6:]
            self.name = name
        else:
            new_mac, ip, port, mask, gateway = values[:5]
            rest = values[5:]
        ddns_host, ddns_user, ddns_password, pppoe, dhcp, auto_dns, dns1, dns2 = rest
        self.mac, self.ip, self.mask, self.gateway = new_mac, ip, mask, gateway
        if port.isdigit():
            self.http_port = int(port)
        self.ddns_host, self.ddns_user, self.ddns_password = ddns_host, ddns_user, ddns_password
        self.mode = "pppoe" if pppoe == "1" else "dhcp" if dhcp == "1" else "fixed"
        self.auto_dns = auto_dns == "1"
        self.dns1, self.dns2 = dns1, dns2

    def handle(self, datagram, sender, sock):
        text = datagram.decode("latin-1")
        query = WORDS[self.a.family][0]
        if text == query + ",0":
            sock.sendto(self.reply(), sender)
        elif self.a.family != 7 and text.startswith(query + ",1,"):
            self.configure(text.split(","))


def main():
    p = argparse.ArgumentParser(description=__doc__)
    udp_device.add_socket_arguments(p, 10000)
    p.add_argument("--family", type=int, choices=sorted(WORDS), default=1)
    p.add_argument("--mac", default="00AABBCC0001")
    p.add_argument("--ip", default="10.77.0.11")
    p.add_argument("--http-port", type=int, default=80)
    p.add_argument("--port-text", default="", help="the port field as sent, instead of --http-port")
    p.add_argument("--mask", default="255.255.255.0")
    p.add_argument("--gateway", default="10.77.0.1")
    p.add_argument("--name", default="Text device")
    p.add_argument("--ddns-host", default="")
    p.add_argument("--ddns-user", default="")
    p.add_argument("--ddns-password", default="")
    p.add_argument("--port-in-url", type=int, default=0)
    p.add_argument("--version", default="1.0.7", help="three dotted parts; family 999 sends it as one field")
    p.add_argument("--mode", choices=("pppoe", "dhcp", "fixed"), default="fixed")
    p.add_argument("--auto-dns", action="store_true")
    p.add_argument("--dns1", default="10.77.0.1")
    p.add_argument("--dns2", default="0.0.0.0")
    p.add_argument("--field20", default="")
    p.add_argument("--sub-type", type=int, default=2, help="family 1: 2 lets the program configure it")
    p.add_argument("--fields", type=int, default=0, help="send only the first N reply fields")
    p.add_argument("--user", default="admin", help="account the device accepts")
    p.add_argument("--password", default="")
    args = p.parse_args()

    sock = udp_device.open_socket(args)
    udp_device.announce(args, sock)
    device = Device(args)
    udp_device.serve(args, sock, lambda d, s: device.handle(d, s, sock))


if __name__ == "__main__":
    sys.exit(main())
