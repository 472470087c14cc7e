#!/usr/bin/env python3
"""A small RADIUS client for EAP tests (standard library only).

One call relays one EAP packet to a RADIUS server on 127.0.0.1 and prints the answer:

    eap_radius_client.py PORT SECRET USER_NAME STATE_HEX EAP_HEX

STATE_HEX is the State attribute of the previous Access-Challenge ("-" for none). Output lines:

    CODE <accept|reject|challenge|other>
    STATE <hex or ->
    EAP <hex of the EAP-Message attributes joined, or ->
    RECV <hex>   MS-MPPE-Recv-Key of an Access-Accept, decrypted (RFC 2548)
    SEND <hex>   MS-MPPE-Send-Key of an Access-Accept, decrypted

The request carries User-Name, EAP-Message (split into 253-byte attributes), State and
Message-Authenticator; the answer's Response Authenticator and Message-Authenticator are checked.
"""

import hashlib
import hmac
import os
import socket
import struct
import sys

ACCESS_REQUEST, ACCESS_ACCEPT, ACCESS_REJECT, ACCESS_CHALLENGE = 1, 2, 3, 11
USER_NAME, STATE, VENDOR_SPECIFIC, EAP_MESSAGE, MESSAGE_AUTHENTICATOR = 1, 24, 26, 79, 80
NAS_PORT_TYPE, CALLED_STATION_ID, CALLING_STATION_ID, FRAMED_MTU = 61, 30, 31, 12
MICROSOFT, MS_MPPE_SEND_KEY, MS_MPPE_RECV_KEY = 311, 16, 17


def attribute(kind, value):
    return struct.pack("!BB", kind, len(value) + 2) + value


def parse_attributes(data):
    out = []
    at = 0
    while at + 2 <= len(data):
        kind, length = data[at], data[at + 1]
        if length < 2 or at + length > len(data):
            raise ValueError("malformed attribute")
        out.append((kind, data[at + 2:at + length]))
        at += length
    return out


def decrypt_mppe(value, secret, request_authenticator):
    salt, cipher = value[:2], value[2:]
    if len(cipher) == 0 or len(cipher) % 16:
        raise ValueError("bad MPPE key length")
    plain = b""
    previous = request_authenticator + salt
    for i in range(0, len(cipher), 16):
        block = hashlib.md5(secret + previous).digest()
        chunk = cipher[i:i + 16]
        plain += bytes(a ^ b for a, b in zip(chunk, block))
        previous = chunk
    key_length = plain[0]
    if key_length + 1 > len(plain):
        raise ValueError("bad MPPE key")
    return plain[1:1 + key_length]


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    port = int(argv[1])
    secret = argv[2].encode()
    user = argv[3].encode()
    state = b"" if argv[4] == "-" else bytes.fromhex(argv[4])
    eap = bytes.fromhex(argv[5])

    identifier = os.urandom(1)[0]
    authenticator = os.urandom(16)
    attrs = attribute(USER_NAME, user)
    attrs += attribute(NAS_PORT_TYPE, struct.pack("!I", 19))
    attrs += attribute(CALLING_STATION_ID, b"02-00-00-00-00-01")
    attrs += attribute(FRAMED_MTU, struct.pack("!I", 1400))
    for i in range(0, len(eap), 253):
        attrs += attribute(EAP_MESSAGE, eap[i:i + 253])
    if state:
        attrs += attribute(STATE, state)
    attrs += attribute(MESSAGE_AUTHENTICATOR, bytes(16))
    length = 20 + len(attrs)
    packet = struct.pack("!BBH", ACCESS_REQUEST, identifier, length) + authenticator + attrs
    mac = hmac.new(secret, packet, hashlib.md5).digest()
    packet = packet[:-16] + mac

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.settimeout(3.0)
    reply = None
    for _ in range(3):
        sock.sendto(packet, ("127.0.0.1", port))
        try:
            while True:
                data, _peer = sock.recvfrom(65535)
                if len(data) >= 20 and data[1] == identifier:
                    reply = data
                    break
        except socket.timeout:
            continue
        break
    if reply is None:
        sys.stderr.write("no answer from the RADIUS server\n")
        return 1

    code, rid, rlen = struct.unpack("!BBH", reply[:4])
    if rlen > len(reply) or rlen < 20:
        sys.stderr.write("bad reply length\n")
        return 1
    reply = reply[:rlen]
    expected = hashlib.md5(reply[:4] + authenticator + reply[20:] + secret).digest()
    if not hmac.compare_digest(expected, reply[4:20]):
        sys.stderr.write("bad response authenticator\n")
        return 1
    attrs = parse_attributes(reply[20:])
    # Message-Authenticator of the reply: computed with the request authenticator in place.
    offset = 20
    for kind, value in attrs:
        if kind == MESSAGE_AUTHENTICATOR:
            zeroed = reply[:4] + authenticator + reply[20:offset + 2] + bytes(16) + reply[offset + 18:]
            if not hmac.compare_digest(hmac.new(secret, zeroed, hashlib.md5).digest(), value):
                sys.stderr.write("bad message authenticator\n")
                return 1
        offset += 2 + len(value)

    names = {ACCESS_ACCEPT: "accept", ACCESS_REJECT: "reject", ACCESS_CHALLENGE: "challenge"}
    print("CODE " + names.get(code, "other"))
    new_state = b"".join(v for k, v in attrs if k == STATE)
    print("STATE " + (new_state.hex() if new_state else "-"))
    message = b"".join(v for k, v in attrs if k == EAP_MESSAGE)
    print("EAP " + (message.hex() if message else "-"))
    for kind, value in attrs:
        if kind != VENDOR_SPECIFIC or len(value) < 6:
            continue
        vendor = struct.unpack("!I", value[:4])[0]
        vtype, vlen = value[4], value[5]
        if vendor != MICROSOFT or vlen < 2 or 4 + vlen > len(value):
            continue
        body = value[6:4 + vlen]
        if vtype == MS_MPPE_RECV_KEY:
            print("RECV " + decrypt_mppe(body, secret, authenticator).hex())
        elif vtype == MS_MPPE_SEND_KEY:
            print("SEND " + decrypt_mppe(body, secret, authenticator).hex())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
