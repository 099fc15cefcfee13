#!/usr/bin/env python3
"""A simulated family-5 device speaking "CTP/1.0" text messages on UDP port 7999.

It answers "SEARCH * CTP/1.0" with a "REPLY" message of "-key value" lines, and takes a
"CMD setip CTP/1.0" message whose Content-Length matches its body, whose "-interface" line names its
current address and whose "-pswd" line carries its password: the new values become its own, so the next
reply shows them. Every datagram it receives is recorded. Its text code is its own, written apart from
Wendle's.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import udp_device  # noqa: E402

SET_KEYS = {"-ip": "ip", "-netmask": "mask", "-defgw": "gateway", "-name": "name", "-mdns": "dns1",
            "-sdns": "dns2", "-mac": "mac"}


class Device:
    def __init__(self, a):
        self.a = a
        self.sn, self.name, self.ip, self.mask, self.gateway = a.sn, a.name, a.ip, a.mask, a.gateway
        self.dns1, self.dns2, self.mac, self.http_port, self.dhcp = a.dns1, a.dns2, a.mac, a.http_port, False

    def reply(self):
        a = self.a
        lines = [("-sn", self.sn), ("-name", self.name), ("-ip", self.ip), ("-netmask", self.mask),
                 ("-portctp", a.port_text or str(self.http_port)), ("-mdns", self.dns1), ("-sdns", self.dns2)]
        if not a.no_mac:
            lines.append(("-mac", self.mac))
        lines.append(("-gw", self.gateway))
        ddns = [("-ddns", a.ddns_host), ("-ddnsuser", a.ddns_user), ("-ddnspswd", a.ddns_password)]
        if a.ddns_last:  # the host line behind the user line, as some devices send it
            ddns = ddns[1:] + ddns[:1]
        text = "REPLY\r\n" + "".join("%s %s\r\n" % kv for kv in lines + ddns)
        return text.encode("latin-1")

    def configure(self, text):
        head, sep, body = text.partition("\r\n\r\n")
        lines = head.split("\r\n")
        if not sep or lines[0] != "CMD setip CTP/1.0" or len(lines) != 2 or not lines[1].startswith("Content-Length: "):
            return
        # The length counts the body from the CR LF that separates it from the header.
        if lines[1][len("Content-Length: "):] != str(len(body) + 2):
            return
        values = {}
        for line in body.split("\r\n"):
            key, _, value = line.partition(" ")
            values.setdefault(key, value)
        if values.get("-interface") != self.ip or values.get("-pswd") != self.a.password or self.a.no_apply:
            return
        for key, field in SET_KEYS.items():
            if key in values:
                setattr(self, field, values[key])
        if values.get("-port", "").isdigit():
            self.http_port = int(values["-port"])
        self.dhcp = values.get("-dhcpen") == "1"

    def handle(self, datagram, sender, sock):
        text = datagram.decode("latin-1")
        if text.startswith("SEARCH * CTP/1.0\r\n"):
            sock.sendto(self.reply(), sender)
        elif text.startswith("CMD setip CTP/1.0\r\n"):
            self.configure(text)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    udp_device.add_socket_arguments(p, 7999)
    p.add_argument("--sn", default="CTP-0005")
    p.add_argument("--name", default="CTP device")
    p.add_argument("--ip", default="10.77.0.15")
    p.add_argument("--mask", default="255.255.255.0")
    p.add_argument("--gateway", default="10.77.0.1")
    p.add_argument("--dns1", default="10.77.0.1")
    p.add_argument("--dns2", default="0.0.0.0")
    p.add_argument("--mac", default="00:AA:BB:CC:00:05")
    p.add_argument("--http-port", type=int, default=80)
    p.add_argument("--port-text", default="", help="the -portctp value as sent, instead of --http-port")
    p.add_argument("--ddns-host", default="")
    p.add_argument("--ddns-user", default="")
    p.add_argument("--ddns-password", default="")
    p.add_argument("--ddns-last", action="store_true", help="send the -ddns line behind -ddnsuser and -ddnspswd")
    p.add_argument("--no-mac", action="store_true", help="a reply without the -mac line")
    p.add_argument("--password", default="pelut", help="the password a configuration must carry")
    args = p.parse_args()

    sock = udp_device.open_socket(args)
    udp_device.announce(args, sock)
    device = Device(args)
    udp_device.serve(args, sock, lambda d, s: device.handle(d, s, sock))


if __name__ == "__main__":
    sys.exit(main())
