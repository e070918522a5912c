#!/usr/bin/python3
"""kvrun's own standard output, however the shell gave it.

A file that is the process's standard output (/dev/stdout, /proc/self/fd/1)
is written through it: after what was printed, in the script's order, and
never emptied, whether the output is a pipe, a file made with > or a log
appended to with >>, for writefile and for the plug-ins' outputs (airtrak's
records, slvx's rows). A standard output the shell closed is no file that a
script's file can take the place of. Output that never arrived (a full
device, a file-size limit) makes kvrun say why and exit 1.

usage: own_output.py KVRUN AIRTRAK_DATA WORK
"""
import os
import resource
import shutil
import signal
import subprocess
import sys

FORCING = ["year,doy,hour,tair,q,wind,sw,lw,prec,pres,co2"] + [
    "2001,1,%d,%.1f,0.006,2,%d,320,0,97500,380" % (h, 280 + h * 0.5, 300 if 8 <= h <= 16 else 0) for h in range(6)
]

ORDER = 'print("p1");\nwritefile(ARGV[0], "w2\\n", ARGV[1] == "append");\nprint("p3");\n'

AIRTRAK = """import airtrak;
var m = airtrak("%s/linear", 6);
m.julian(39084.5, 0);
m.add(2, 0, 1000, 0);
m.output("/dev/stdout");
print("P-before");
m.start(1, 2, 1, 1);
print("P-between");
m.start(1, 2, 1, 1);
print("P-after");
"""

SLVX = """import slvx;
function progress(t) { print("progress", t); }
var m = slvx();
m.set("spinup", 0);
m.io("input.csv", ARGV[0]);
print("between io and run");
m.run("progress");
print("after the run");
"""


def ignore_xfsz():
    # As a shell's trap '' XFSZ: a write past the limit fails instead of
    # the signal ending the process.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


def size_limit(nbytes):
    def limit():
        ignore_xfsz()
        resource.setrlimit(resource.RLIMIT_FSIZE, (nbytes, nbytes))
    return limit


def main():
    kvrun, data, work = (os.path.abspath(a) for a in sys.argv[1:4])
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    failures = []

    def path(name):
        return os.path.join(work, name)

    def write(name, text):
        with open(path(name), "w") as f:
            f.write(text)

    def read(name):
        with open(path(name), "rb") as f:
            return f.read().decode(errors="replace")

    def run(shell, preexec=ignore_xfsz):
        r = subprocess.run(["bash", "-c", shell], cwd=work, capture_output=True, timeout=120,
                           env=dict(os.environ, KVRUN=kvrun), preexec_fn=preexec)
        return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")

    def check(name, ok, detail):
        print("%-44s %s" % (name, "ok" if ok else "FAILED " + detail))
        if not ok:
            failures.append(name)

    # writefile naming the standard output, between two prints: the
    # output as a pipe, a file made with >, a log appended to with >>, a
    # closed output (>&-, where the script's own file must hold only its
    # data), spelled /dev/stdout or /proc/self/fd/1, written or appended.
    write("order.kvs", ORDER)
    for target in ("/dev/stdout", "/proc/self/fd/1"):
        for form in ("write", "append"):
            args = "order.kvs %s %s" % (target, form)
            label = "%s %s" % (target, form)
            rc, out, err = run('"$KVRUN" %s | cat' % args)
            check("piped: " + label, (rc, out) == (0, "p1\nw2\np3\n"), "rc=%d out=%r err=%r" % (rc, out, err))
            rc, out, err = run('"$KVRUN" %s > made.txt' % args)
            got = read("made.txt")
            check("> file: " + label, (rc, got) == (0, "p1\nw2\np3\n"), "rc=%d file=%r err=%r" % (rc, got, err))
            write("log.txt", "earlier line\n")
            rc, out, err = run('"$KVRUN" %s >> log.txt' % args)
            got = read("log.txt")
            check(">> log: " + label, (rc, got) == (0, "earlier line\np1\nw2\np3\n"),
                  "rc=%d file=%r err=%r" % (rc, got, err))
    for form in ("write", "append"):
        if os.path.exists(path("closed_out.txt")):
            os.remove(path("closed_out.txt"))
        rc, out, err = run('"$KVRUN" order.kvs closed_out.txt %s >&-' % form)
        got = read("closed_out.txt") if os.path.exists(path("closed_out.txt")) else None
        check("closed output: writefile " + form, (rc, got) == (0, "w2\n"), "rc=%d file=%r err=%r" % (rc, got, err))

    # Output that never arrived fails the run and says why: a full device
    # (many lines, or a few still buffered at the end) and a file-size limit.
    write("many.kvs", 'for (var i = 0; i < 100000; i++) print("line", i, "of what was printed");\n')
    write("few.kvs", 'print("a short line");\n')
    for script in ("many.kvs", "few.kvs"):
        rc, out, err = run('"$KVRUN" %s > /dev/full' % script)
        check("/dev/full: " + script, rc == 1 and "kvrun: cannot write the standard output: No space left on device" in err,
              "rc=%d err=%r" % (rc, err))
    rc, out, err = run('"$KVRUN" many.kvs > limited.txt', size_limit(1024))
    size = os.path.getsize(path("limited.txt"))
    check("file-size limit", rc == 1 and "kvrun: cannot write the standard output: File too large" in err and size == 1024,
          "rc=%d size=%d err=%r" % (rc, size, err))
    rc, out, err = run('"$KVRUN" few.kvs > fits.txt', size_limit(1024))
    check("file-size limit not reached", (rc, read("fits.txt")) == (0, "a short line\n"), "rc=%d err=%r" % (rc, err))

    # airtrak's records to the standard output come where the script's
    # order puts them, between the printed lines, and the header is whole.
    write("airtrak_order.kvs", AIRTRAK % data)
    def marks(text):
        return [line for line in text.splitlines() if line.startswith("P-") or line.startswith("#AIRTRAK")]
    want = ["P-before", "#AIRTRAK Air trajectory program developed by", "P-between",
            "#AIRTRAK Air trajectory program developed by", "P-after"]
    rc, out, err = run('"$KVRUN" airtrak_order.kvs | cat')
    check("airtrak output piped", rc == 0 and marks(out) == want, "rc=%d marks=%r err=%r" % (rc, marks(out), err))
    piped = out
    rc, out, err = run('"$KVRUN" airtrak_order.kvs > airtrak.txt')
    check("airtrak output > file", rc == 0 and read("airtrak.txt") == piped,
          "rc=%d marks=%r err=%r" % (rc, marks(read("airtrak.txt")), err))
    write("airtrak_log.txt", "earlier line\n")
    rc, out, err = run('"$KVRUN" airtrak_order.kvs >> airtrak_log.txt')
    check("airtrak output >> log", rc == 0 and read("airtrak_log.txt") == "earlier line\n" + piped,
          "rc=%d err=%r" % (rc, err))

    # slvx's rows to the standard output: the line printed between io and
    # run comes first, and each progress line follows its own row.
    write("input.csv", "\n".join(FORCING) + "\n")
    write("slvx_order.kvs", SLVX)
    rc, out, err = run('"$KVRUN" slvx_order.kvs rows.csv')
    rows = read("rows.csv").splitlines()
    want = ["between io and run"] + rows[:2]
    for row in rows[2:]:
        want += [row, "progress " + ", ".join(row.split(", ")[:3])]
    want += ["progress END", "after the run"]
    good = rc == 0 and len(rows) == 2 + len(FORCING) - 1
    for label, shell, name in (("piped", '"$KVRUN" slvx_order.kvs /dev/stdout | cat', None),
                               ("> file", '"$KVRUN" slvx_order.kvs /dev/stdout > slvx.txt', "slvx.txt")):
        rc, out, err = run(shell)
        got = (read(name) if name else out).splitlines()
        check("slvx output " + label, good and rc == 0 and got == want,
              "rc=%d first lines=%r err=%r" % (rc, got[:4], err))

    if failures:
        print("failed: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
