#!/usr/bin/env python3
"""A diagnostics server for fieldprobe's tests.

Listens on 127.0.0.1 on a free port and prints the port on the first line of standard output.
Every POST is recorded as <record>/post-<n>.xml (the body) and <record>/post-<n>.path (the path);
the answers are taken in turn from the JSON list in --answers ([{"status": 200, "body": "..."}]),
the last one repeating. A body of null closes the connection without an answer; "delay" (seconds)
holds the answer back after the POST was recorded.
"""
import argparse
import http.server
import json
import os
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--record", required=True)
    ap.add_argument("--answers", required=True)
    args = ap.parse_args()
    with open(args.answers, "r", encoding="utf-8") as f:
        answers = json.load(f)
    state = {"n": 0}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            n = state["n"]
            state["n"] += 1
            answer = answers[min(n, len(answers) - 1)]
            base = os.path.join(args.record, "post-%d" % n)
            with open(base + ".path.tmp", "w", encoding="utf-8") as f:
                f.write(self.path)
            with open(base + ".xml.tmp", "wb") as f:
                f.write(body)
            os.rename(base + ".path.tmp", base + ".path")
            os.rename(base + ".xml.tmp", base + ".xml")
            time.sleep(answer.get("delay", 0))
            if answer.get("body") is None:
                self.close_connection = True
                return
            data = answer["body"].encode("utf-8")
            self.send_response(answer.get("status", 200))
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *a):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
