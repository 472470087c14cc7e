#!/usr/bin/env python3
"""A client of the helper tool's socket, written only from the wire description, on the standard
library (socket, struct, plistlib): the outside check of privhelper's framing and replies.

  helper_client.py request <socket> <request.plist>  send one request, print the reply
  helper_client.py raw <socket> <kind>               send a malformed message, print the reply
        kinds: zero-length, over-limit, binary, array-root, not-plist
  helper_client.py store <preferences.plist>         print services, order and makers

Answers are printed as XML property lists.
  helper_client.py id <text>                         print the service ID between the markers
  helper_client.py activate <socket> <privhelper> <request.plist>
        start privhelper as socket activation does (listening socket as descriptor 3,
        LISTEN_PID and LISTEN_FDS), send one request, stop the tool, print the reply
"""
import plistlib
import socket
import struct
import sys

MARKER = "XXZZXXVV"


def connect(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(60)
    s.connect(path)
    return s


def read_exactly(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise EOFError("connection closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return data


def read_reply(s):
    (length,) = struct.unpack(">I", read_exactly(s, 4))
    body = read_exactly(s, length)
    if not body.startswith(b"<?xml"):
        raise ValueError("reply is not an XML property list")
    reply = plistlib.loads(body, fmt=plistlib.FMT_XML)
    if not isinstance(reply, dict):
        raise ValueError("reply root is not a dictionary")
    return reply


def send_all(s, data):
    try:
        s.sendall(data)
    except (BrokenPipeError, ConnectionResetError):
        pass  # the tool may refuse before reading everything; its reply is still there


def framed(body):
    return struct.pack(">I", len(body)) + body


def request(path, req):
    s = connect(path)
    send_all(s, b"\0" * 32 + framed(plistlib.dumps(req, fmt=plistlib.FMT_XML)))
    reply = read_reply(s)
    s.close()
    return reply


def raw(path, kind):
    s = connect(path)
    blob = b"\0" * 32
    good = {"com.apple.dts.BetterAuthorizationSample.command": "CreateService",
            "OldKeyName": "", "PathToStream": "DELETE"}
    if kind == "zero-length":
        data = blob + struct.pack(">I", 0)
    elif kind == "over-limit":
        data = blob + struct.pack(">I", 1048577) + b"<" * 1048577
    elif kind == "binary":
        data = blob + framed(plistlib.dumps(good, fmt=plistlib.FMT_BINARY))
    elif kind == "array-root":
        data = blob + framed(plistlib.dumps([good], fmt=plistlib.FMT_XML))
    elif kind == "not-plist":
        data = blob + framed(b"<?xml version=\"1.0\"?><plist><dict><key>a</key>")
    else:
        raise SystemExit("unknown kind " + kind)
    send_all(s, data)
    reply = read_reply(s)
    s.close()
    return reply


def activate(path, program, request_path):
    import os
    import signal
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(4)
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(listener.fileno(), 3, inheritable=True)
            env = dict(os.environ, LISTEN_PID=str(os.getpid()), LISTEN_FDS="1")
            os.execve(program, [program], env)
        finally:
            os._exit(127)
    listener.close()
    try:
        with open(request_path, "rb") as f:
            reply = request(path, plistlib.load(f))
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
    return reply


def store(path):
    with open(path, "rb") as f:
        prefs = plistlib.load(f)
    current = prefs["CurrentSet"].split("/")[-1]
    network = prefs["Sets"][current]["Network"]
    return {
        "services": {k: v for k, v in prefs["NetworkServices"].items() if k in network["Service"]},
        "order": network["Global"]["IPv4"]["ServiceOrder"],
        "creators": prefs.get("ServiceCreators", {}),
    }


def service_id(text):
    parts = text.split(MARKER)
    return parts[1] if len(parts) >= 3 else ""


def main(argv):
    if argv[1] == "request":
        with open(argv[3], "rb") as f:
            req = plistlib.load(f)
        out = request(argv[2], req)
        if "ResultData" in out:
            out["ServiceID"] = service_id(out["ResultData"])
    elif argv[1] == "raw":
        out = raw(argv[2], argv[3])
    elif argv[1] == "activate":
        out = activate(argv[2], argv[3], argv[4])
        if "ResultData" in out:
            out["ServiceID"] = service_id(out["ResultData"])
    elif argv[1] == "store":
        out = store(argv[2])
    elif argv[1] == "id":
        out = service_id(argv[2])
    else:
        raise SystemExit(__doc__)
    sys.stdout.buffer.write(plistlib.dumps({"answer": out}, fmt=plistlib.FMT_XML))


if __name__ == "__main__":
    main(sys.argv)
