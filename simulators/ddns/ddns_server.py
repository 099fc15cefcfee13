#!/usr/bin/env python3
"""A simulated dynamic-DNS server for Wendle's account check (HTTP, port 808).

  GET /func/getremote.asp?id=ID           account state: "1" when the account's device is logged
                                          in, "0IDS_SERVER_OFFLINE" when it is not, and
                                          "0IDS_SERVER_NOID" for an unknown account
  GET /api/checkauth.asp?id=ID&pwd=PWD    account login: "1" for the right password,
                                          "0ERRIDS_SERVER_NOAUTH" for a wrong one and
                                          "0ERRIDS_SERVER_NOID" for an unknown account

Accounts come from --account ID:PASSWORD:online|offline. --state-answer ID=TEXT and
--login-answer ID=TEXT give an account a fixed answer of any text; --silent-id ID makes the server
read that account's requests and never answer. Every request's path and query, as they arrived
(still per-cent encoded), is appended as one line to the --record file.
"""
import argparse
import http.server
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import http_sim  # noqa: E402


def pairs(values, sep):
    out = {}
    for v in values or []:
        key, _, text = v.partition(sep)
        out[key] = text
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        o = self.server.options
        if o.record:
            with self.server.lock, open(o.record, "a") as f:
                f.write(self.path + "\n")
        target = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(target.query, keep_blank_values=True)
        account = query.get("id", [""])[0]
        if account in o.silent_id:
            self.server.stopping.wait()
            self.close_connection = True
            return
        known = o.accounts.get(account)
        if target.path == "/func/getremote.asp":
            if account in o.state_answers:
                text = o.state_answers[account]
            elif known is None:
                text = "0IDS_SERVER_NOID"
            else:
                text = "1" if known[1] == "online" else "0IDS_SERVER_OFFLINE"
        elif target.path == "/api/checkauth.asp":
            if account in o.login_answers:
                text = o.login_answers[account]
            elif known is None:
                text = "0ERRIDS_SERVER_NOID"
            else:
                text = "1" if query.get("pwd", [""])[0] == known[0] else "0ERRIDS_SERVER_NOAUTH"
        else:
            self.send_error(404)
            return
        body = text.encode("latin-1")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)



def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bind", default="127.0.0.1")
    p.add_argument("--port", type=int, default=808, help="0 picks a free port (see --port-file)")
    p.add_argument("--port-file", help="file that receives the port once the server listens")
    p.add_argument("--account", action="append", help="ID:PASSWORD:online|offline")
    p.add_argument("--state-answer", action="append", help="ID=TEXT: the account state answer")
    p.add_argument("--login-answer", action="append", help="ID=TEXT: the account login answer")
    p.add_argument("--silent-id", action="append", default=[], help="never answer this account")
    p.add_argument("--record", help="file that receives one line per request")
    o = p.parse_args()
    o.accounts = {}
    for a in o.account or []:
        account, password, state = a.split(":")
        o.accounts[account] = (password, state)
    o.state_answers = pairs(o.state_answer, "=")
    o.login_answers = pairs(o.login_answer, "=")

    http_sim.serve(Handler, o.bind, o.port, o.port_file, o)


if __name__ == "__main__":
    sys.exit(main())
