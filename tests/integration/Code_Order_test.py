#!/usr/bin/env python3
"""The code-order tools (scripts/code-order) on a small program built twice, as scripts/order-code
builds the product: once with -finstrument-functions, whose run record_calls.c records, and once
optimised, whose names order_names.py lists.

  Code_Order_test.py <source dir> record   a recorded run: what ran is listed, with the optimiser's
                                           clone and thunk of it, the static initialiser first;
                                           what never ran is not; a program it starts is not
                                           recorded
  Code_Order_test.py <source dir> phases   a record with three phases: the idle connection's
                                           functions come first, then the launch's, then the quit's
"""

import os
import subprocess
import sys
import tempfile

FIXTURE = r"""
#include <cstdlib>
#include <string>
struct Base1 { virtual ~Base1() = default; virtual int one() { return 1; } };
struct Base2 { virtual ~Base2() = default; virtual int two() = 0; };
struct Both : Base1, Base2 { int two() override; };
__attribute__((noinline)) int Both::two() { return 2; }
// Called through the second base: the call enters Both::two by way of the thunk that adjusts `this`.
__attribute__((noipa)) int Call_Two(Base2* p) { return p->two(); }
std::string made = std::to_string(std::rand());
struct Big { int a[64]; int used; };
// Reads one field: the optimiser passes it alone, in a clone (Read_Used.isra.0).
static __attribute__((noinline)) int Read_Used(const Big& b) { return b.used * 3; }
__attribute__((noipa)) Big* Make() { static Big b{}; b.used = std::rand() & 1; return &b; }
__attribute__((noinline)) int Launch_Step(int x) { return Read_Used(*Make()) + x; }
__attribute__((noinline)) int Never_Run() { return Read_Used(*Make()) + 4; }
int main(int argc, char**) {
  Both b;
  int r = Launch_Step(argc) + Call_Two(&b) + std::system("exec true");
  if (argc > 5) r += Never_Run();
  return r > 0 ? 0 : 1;
}
"""

BOTH_TWO = "_ZN4Both3twoEv"
BOTH_TWO_THUNK = "_ZThn8_N4Both3twoEv"
LAUNCH_STEP = "_Z11Launch_Stepi"
NEVER_RUN = "_Z9Never_Runv"
MAIN = "main"


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs)


def build(source_dir, work):
    with open(os.path.join(work, "fixture.cpp"), "w") as f:
        f.write(FIXTURE)
    source = os.path.join(work, "fixture.cpp")
    instrumented = os.path.join(work, "instrumented", "fixture")
    release = os.path.join(work, "release", "fixture")
    os.makedirs(os.path.dirname(instrumented))
    os.makedirs(os.path.dirname(release))
    run("g++", "-O2", "-finstrument-functions", source, "-o", instrumented)
    run("g++", "-O2", "-ffunction-sections", source, "-o", release)
    recorder = os.path.join(work, "librecord_calls.so")
    run("cc", "-O2", "-shared", "-fPIC", os.path.join(source_dir, "scripts/code-order/record_calls.c"),
        "-o", recorder, "-lpthread")
    return instrumented, release, recorder


def order(source_dir, records, instrumented, release):
    out = run(sys.executable, os.path.join(source_dir, "scripts/code-order/order_names.py"), *records, "--",
              instrumented, release).stdout
    return [line for line in out.splitlines() if not line.startswith("#")]


def release_clone(release, base):
    names = [line.split()[-1] for line in run("nm", "--defined-only", release).stdout.splitlines()]
    return [n for n in names if n.startswith(base + ".isra.")]


def check(condition, what, listed):
    if not condition:
        print("FAILED:", what, "\n  order:", listed)
        return False
    return True


def test_record(source_dir, work):
    instrumented, release, recorder = build(source_dir, work)
    env = dict(os.environ, LD_PRELOAD=recorder, RECORD_CALLS_OUT=os.path.join(work, "record"))
    subprocess.run([instrumented], check=True, env=env)
    records = [os.path.join(work, f) for f in os.listdir(work) if f.startswith("record.")]
    ok = check(len(records) == 1, "one record, the program's own (not its shell's)", records)
    listed = order(source_dir, records, instrumented, release)
    clones = release_clone(release, "_ZL9Read_UsedRK3Big")
    ok &= check(listed and listed[0].startswith("_GLOBAL__sub_I"), "the static initialiser first", listed)
    ok &= check(MAIN in listed and LAUNCH_STEP in listed, "the functions that ran", listed)
    ok &= check(BOTH_TWO in listed and BOTH_TWO_THUNK in listed
                and listed.index(BOTH_TWO_THUNK) == listed.index(BOTH_TWO) + 1,
                "the thunk right behind the function it enters", listed)
    ok &= check(bool(clones) and all(c in listed for c in clones), "the optimiser's clone of what ran", listed)
    ok &= check(NEVER_RUN not in listed, "nothing that never ran", listed)
    return ok


def test_phases(source_dir, work):
    instrumented, release, _ = build(source_dir, work)
    offsets = {}
    for line in run("nm", "--defined-only", instrumented).stdout.splitlines():
        fields = line.split()
        offsets[fields[-1]] = fields[0]
    record = os.path.join(work, "record")
    with open(record, "w") as f:
        f.write("phase 0\n%s %s\n%s %s\n" % (instrumented, offsets[MAIN], instrumented, offsets[LAUNCH_STEP]))
        f.write("phase 1\n%s %s\n" % (instrumented, offsets[BOTH_TWO]))
        f.write("phase 2\n%s %s\n%s %s\n" % (instrumented, offsets[NEVER_RUN], instrumented, offsets[MAIN]))
    listed = order(source_dir, [record], instrumented, release)
    wanted = [BOTH_TWO, BOTH_TWO_THUNK, MAIN, LAUNCH_STEP, NEVER_RUN]
    return check([n for n in listed if n in wanted] == wanted,
                 "idle first, then the launch in the order first entered, then the quit, each once", listed)


def main(argv):
    if len(argv) != 3 or argv[2] not in ("record", "phases"):
        sys.exit(__doc__.strip())
    with tempfile.TemporaryDirectory() as work:
        ok = (test_record if argv[2] == "record" else test_phases)(argv[1], work)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
