#!/usr/bin/env python3
"""A simulated camera's upgrade page: the web server behind "/upgrade_firmware.cgi" and
"/upgrade_htmls.cgi".

It is built on Python's own HTTP server (request line and header lines) and reads the multipart
body with Python's email parser, so it takes a request only as a real server would. Every request
is recorded in the --record-dir folder:
  request-N.json  request line, header lines in their order, the decoded query, the part's field
                  name, file name and content type, the file's size
  request-N.raw   the request's bytes as they arrived (head and body)
  file-N.bin      the file's bytes as the email parser gave them
It answers as told by --answers, a comma-separated list taken one per request (the last one
repeats): an HTTP status code (the body of a 2xx answer is --body; a 3xx answer carries a Location),
"silent" (reads the request and never answers) or "close" (closes without answering). A request
whose account is not --user/--password is answered 401 whatever the list says.
"""
import argparse
import email.parser
import http.server
import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import http_sim  # noqa: E402

UPGRADE_PATHS = ("/upgrade_firmware.cgi", "/upgrade_htmls.cgi")


def parse_multipart(content_type, body):
    """The first part of a multipart body as (field name, file name, content type, bytes), or None."""
    message = email.parser.BytesParser().parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart():
        return None
    parts = message.get_payload()
    if not parts:
        return None
    part = parts[0]
    return (part.get_param("name", header="content-disposition"), part.get_filename(),
            part.get_content_type(), part.get_payload(decode=True), len(parts))


class RecordingReader:
    """Keeps every byte read from the connection, so the request is recorded as it arrived."""

    def __init__(self, stream):
        self.stream = stream
        self.data = bytearray()

    def readline(self, *args):
        line = self.stream.readline(*args)
        self.data += line
        return line

    def read(self, *args):
        chunk = self.stream.read(*args)
        self.data += chunk
        return chunk

    def close(self):
        self.stream.close()


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "SimCam/1.0"

    def log_message(self, *args):
        pass

    def do_POST(self):
        options = self.server.options
        with self.server.lock:
            self.server.count += 1
            number = self.server.count
            answers = options.answers
            answer = answers[min(number - 1, len(answers) - 1)]
        length = int(self.headers.get("Content-Length", "0"))
        body = b""
        while len(body) < length:
            chunk = self.rfile.read(min(65536, length - len(body)))
            if not chunk:
                break
            body += chunk
        target = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(target.query, keep_blank_values=True)
        record = {
            "request_line": self.requestline,
            "headers": [[name, value] for name, value in self.headers.items()],
            "path": target.path,
            "raw_query": target.query,
            "query": {k: v[0] for k, v in query.items()},
            "body_length": len(body),
        }
        parsed = parse_multipart(self.headers.get("Content-Type", ""), body)
        if parsed:
            name, filename, ctype, data, count = parsed
            record.update(field=name, filename=filename, part_type=ctype, parts=count,
                          file_size=len(data) if data is not None else None)
        if options.record_dir:
            with open(os.path.join(options.record_dir, "request-%d.json" % number), "w") as f:
                json.dump(record, f, indent=1)
            with open(os.path.join(options.record_dir, "request-%d.raw" % number), "wb") as f:
                f.write(bytes(self.rfile.data))
            if parsed and parsed[3] is not None:
                with open(os.path.join(options.record_dir, "file-%d.bin" % number), "wb") as f:
                    f.write(parsed[3])
        self.respond(answer, target.path, query)

    def respond(self, answer, path, query):
        options = self.server.options
        if answer == "silent":
            self.server.stopping.wait()
            self.close_connection = True
            return
        if answer == "close":
            self.close_connection = True
            return
        status = int(answer)
        account_ok = (query.get("user", [""])[0] == options.user and query.get("pwd", [""])[0] == options.password)
        if path not in UPGRADE_PATHS:
            status = 404
        elif not account_ok:
            status = 401
        body = options.body.encode("latin-1") if 200 <= status < 300 else b""
        self.send_response(status)
        if 300 <= status < 400:
            self.send_header("Location", "/reboot.htm")
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def setup(self):
        super().setup()
        self.rfile = RecordingReader(self.rfile)



def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bind", default="127.0.0.1")
    p.add_argument("--port", type=int, default=80, help="0 picks a free port (see --port-file)")
    p.add_argument("--port-file", help="file that receives the port once the server listens")
    p.add_argument("--user", default="admin")
    p.add_argument("--password", default="")
    p.add_argument("--answers", default="200", help="per request: status code, silent or close")
    p.add_argument("--body", default="ok.\n", help="body of a 2xx answer")
    p.add_argument("--record-dir", help="folder that receives each request")
    options = p.parse_args()
    options.answers = [a.strip() for a in options.answers.split(",") if a.strip()]

    http_sim.serve(Handler, options.bind, options.port, options.port_file, options)


if __name__ == "__main__":
    sys.exit(main())
