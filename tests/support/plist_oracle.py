#!/usr/bin/env python3
"""Outside oracle for property lists and keyed archives, on Python's plistlib.

  plist_oracle.py write <xml|binary> <kind> <out>     write the fixture of <kind>
  plist_oracle.py check <kind> <file>                 exit 0 when <file> holds the fixture of <kind>
  plist_oracle.py archive-write <kind> <out>          write an NSKeyedArchiver archive of <kind>
  plist_oracle.py archive-check <kind> <file>         decode an NSKeyedArchiver archive and compare
  plist_oracle.py kinds                               list the fixture kinds
  plist_oracle.py flat <file>                         print every leaf of <file>, one a line:
                                                      path=type:value (path parts joined by "/",
                                                      array elements by their index)

A mismatch or a decoding failure prints the reason on stderr and exits 1. The fixtures here and
the expected values in the C++ tests must stay the same.
"""
import datetime
import plistlib
import sys

D = datetime.datetime


def fixtures():
    return {
        "bool": {"yes": True, "no": False},
        "integer": {"values": [0, 1, -1, 255, 65536, 2**31, -2**31 - 1, 2**63 - 1, -2**63]},
        "real": {"values": [0.0, 0.1, -1.5e300, 3.141592653589793, 1e-300, 2.5]},
        "string": {"values": ["", "plain", "a<&>\"' ]]>", "\u00fcn\u00efc\u00f8de \u2713 \u65e5\u672c", "tab\tnew\nline",
                               "\U0001F600 astral"]},
        "data": {"values": [b"", b"\x00\x01\xff", bytes(range(256))]},
        "date": {"values": [D(2001, 1, 1), D(1999, 12, 31, 23, 59, 59), D(2038, 1, 19, 3, 14, 8), D(1970, 1, 1)]},
        "array": [[], [1, "two", [3.5, [False]]], ["x"] * 20],
        "dictionary": {"empty": {}, "nested": {"a": {"b": {"c": "deep"}}}, "k\u00e9y with space": 7,
                       "list": [{"x": 1}, {"y": b"\x02"}]},
        # Binary only: UIDs (32-bit, as keyed archives use them; the XML form has none) and dates
        # with a fraction of a second.
        "uid": {"refs": [plistlib.UID(n) for n in (0, 1, 255, 256, 65535, 65536, 2**32 - 1)]},
        "fractional-date": {"values": [D(2020, 5, 17, 12, 30, 15, 250000), D(1990, 6, 1, 8, 0, 0, 500000),
                                       D(2001, 1, 1, 0, 0, 0, 125000)]},
    }


def archive_of(value):
    """Builds the NSKeyedArchiver object graph of `value` by hand."""
    objects = ["$null"]
    classes = {}

    def cls(name):
        if name not in classes:
            objects.append({"$classname": name, "$classes": [name, "NSObject"]})
            classes[name] = plistlib.UID(len(objects) - 1)
        return classes[name]

    def enc(v):
        if isinstance(v, (str, bool, int, float, bytes)):
            objects.append(v)
            return plistlib.UID(len(objects) - 1)
        index = len(objects)
        objects.append(None)
        if isinstance(v, list):
            refs = [enc(e) for e in v]
            objects[index] = {"$class": cls("NSMutableArray"), "NS.objects": refs}
        elif isinstance(v, dict):
            keys = [enc(k) for k in v]
            vals = [enc(e) for e in v.values()]
            objects[index] = {"$class": cls("NSMutableDictionary"), "NS.keys": keys, "NS.objects": vals}
        elif isinstance(v, D):
            objects[index] = {"$class": cls("NSDate"), "NS.time": (v - D(2001, 1, 1)).total_seconds()}
        else:
            raise TypeError(type(v))
        return plistlib.UID(index)

    root = enc(value)
    return {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": root}, "$objects": objects}


def unarchive(archive):
    if archive.get("$archiver") != "NSKeyedArchiver":
        raise ValueError("not an NSKeyedArchiver archive")
    objects = archive["$objects"]
    if objects[0] != "$null":
        raise ValueError("$objects[0] is not $null")

    def dec(uid, active):
        if not isinstance(uid, plistlib.UID):
            raise ValueError("expected a UID, got %r" % (uid,))
        if uid.data == 0:
            return None
        if uid.data in active:
            raise ValueError("cycle")
        o = objects[uid.data]
        if not isinstance(o, dict):
            return o
        name = objects[o["$class"].data]["$classname"]
        active = active | {uid.data}
        if name in ("NSArray", "NSMutableArray"):
            return [dec(r, active) for r in o["NS.objects"]]
        if name in ("NSDictionary", "NSMutableDictionary"):
            return {dec(k, active): dec(v, active) for k, v in zip(o["NS.keys"], o["NS.objects"])}
        if name == "NSDate":
            return D(2001, 1, 1) + datetime.timedelta(seconds=o["NS.time"])
        raise ValueError("unexpected class " + name)

    return dec(archive["$top"]["root"], frozenset())


def same(a, b, path="root"):
    if type(a) is not type(b):
        return "%s: %r (%s) != %r (%s)" % (path, a, type(a).__name__, b, type(b).__name__)
    if isinstance(a, dict):
        if set(a) != set(b):
            return "%s: keys %r != %r" % (path, sorted(a), sorted(b))
        for k in a:
            r = same(a[k], b[k], path + "/" + k)
            if r:
                return r
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return "%s: %d elements != %d" % (path, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            r = same(x, y, "%s[%d]" % (path, i))
            if r:
                return r
        return None
    return None if a == b else "%s: %r != %r" % (path, a, b)


def flat(value, path=""):
    if isinstance(value, dict):
        for k in sorted(value):
            yield from flat(value[k], path + "/" + k)
    elif isinstance(value, list):
        for i, e in enumerate(value):
            yield from flat(e, "%s/%d" % (path, i))
    else:
        yield "%s=%s:%s" % (path, type(value).__name__, value)


def main(argv):
    cmd = argv[1]
    fx = fixtures()
    if cmd == "kinds":
        print("\n".join(fx))
        return 0
    if cmd == "flat":
        with open(argv[2], "rb") as f:
            got = plistlib.load(f)
        for line in flat(got):
            print(line)
        return 0
    if cmd == "write":
        fmt = plistlib.FMT_XML if argv[2] == "xml" else plistlib.FMT_BINARY
        with open(argv[4], "wb") as f:
            plistlib.dump(fx[argv[3]], f, fmt=fmt, sort_keys=True)
        return 0
    if cmd == "check":
        with open(argv[3], "rb") as f:
            got = plistlib.load(f)
        r = same(fx[argv[2]], got)
    elif cmd == "archive-write":
        with open(argv[3], "wb") as f:
            plistlib.dump(archive_of(fx[argv[2]]), f, fmt=plistlib.FMT_BINARY, sort_keys=False)
        return 0
    elif cmd == "archive-check":
        with open(argv[3], "rb") as f:
            got = unarchive(plistlib.load(f))
        r = same(fx[argv[2]], got)
    else:
        print("unknown command " + cmd, file=sys.stderr)
        return 2
    if r:
        print(r, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Exception as e:  # any decoding failure is a failed check
        print("%s: %s" % (type(e).__name__, e), file=sys.stderr)
        sys.exit(1)
