#!/usr/bin/env python3
"""Turns records of record_calls.c into the linker's symbol order.

  order_names.py RECORD [RECORD ...] -- INSTRUMENTED RELEASE [INSTRUMENTED RELEASE ...]

Writes the order to standard output. Each record is one recorded run; each pair names one binary
twice: as built with -finstrument-functions (whose load offsets the records hold) and as built for
release (whose code is laid out). A recorded function stands for its release symbol and for what
the optimiser made of it there: its clones (.isra, .constprop, .part) and the thunks that adjust
`this` before entering it. Not its .cold part: that runs on errors. Every binary's static
initialisers run at each launch and come first. Then come the functions the settled connection ran
(phase 1: from the give-back of the program's code pages after the connect on, what stays
resident), then those the launch and the connect ran (phase 0) in the order first entered, then
those of the quit (phase 2); within each, the runs in the order given.
"""
import collections
import re
import subprocess
import sys


def text_symbols(path):
    """{address: [names]} and {name: size} of the functions in the binary at `path`."""
    out = subprocess.run(["nm", "-S", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    by_address, sizes = collections.defaultdict(list), {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "tTWw":
            by_address[int(fields[0], 16)].append(fields[3])
            sizes[fields[3]] = int(fields[1], 16)
    return by_address, sizes


CLONE = re.compile(r"^(.*?)\.(?:isra|constprop|part)\.\d")
THUNK = re.compile(r"^_ZT[hv](?:n?\d+_)+(.*)$")
STARTUP = ("_GLOBAL__sub_I", "_Z41__static_initialization_and_destruction_0ii")


def release_names(sizes):
    """{recorded name: [release names that stand for it]} and the static initialisers."""
    stands_for, startup = collections.defaultdict(list), []
    for name in sizes:
        stands_for[name].append(name)
        clone = CLONE.match(name)
        if clone and ".cold" not in name:
            stands_for[clone.group(1)].append(name)
        thunk = THUNK.match(name)
        if thunk:
            stands_for["_Z" + thunk.group(1)].append(name)
        if name.startswith(STARTUP):
            startup.append(name)
    return stands_for, startup


def main(argv):
    if "--" not in argv:
        sys.exit(__doc__.strip())
    records, pairs = argv[1:argv.index("--")], argv[argv.index("--") + 1:]
    if not records or not pairs or len(pairs) % 2:
        sys.exit(__doc__.strip())
    binaries = {}
    for instrumented, release in zip(pairs[0::2], pairs[1::2]):
        by_address, _ = text_symbols(instrumented)
        _, sizes = text_symbols(release)
        stands_for, startup = release_names(sizes)
        binaries[instrumented.rsplit("/", 1)[-1]] = (by_address, sizes, stands_for, startup)

    phases = ([], [], [])
    for path in records:
        phase = 0
        with open(path) as record:
            for line in record:
                if line.startswith("phase "):
                    phase = int(line.split()[1])
                    continue
                file, offset = line.split()
                binary = binaries.get(file.rsplit("/", 1)[-1])
                if binary:
                    phases[phase].extend((binary, name) for name in binary[0].get(int(offset, 16), []))

    order, listed = [], set()
    kilobytes = collections.Counter()

    def take(binary, name, part):
        if name not in listed:
            listed.add(name)
            order.append(name)
            kilobytes[part] += binary[1].get(name, 0) / 1024

    for binary in binaries.values():
        for name in binary[3]:
            take(binary, name, "static initialisers")
    for phase, part in ((1, "settled connection"), (0, "launch and connect"), (2, "quit")):
        for binary, name in phases[phase]:
            for release_name in binary[2].get(name, []):
                take(binary, release_name, part)
    for part, size in kilobytes.items():
        print(f"order_names: {part}: {size:.0f} kB", file=sys.stderr)
    print("# The functions that a launch, a connect and an idle connection run, in the order the")
    print("# optimised build lays them out; written by scripts/order-code.")
    for name in order:
        print(name)


if __name__ == "__main__":
    main(sys.argv)
