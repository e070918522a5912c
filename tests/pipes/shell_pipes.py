#!/usr/bin/python3
"""kvrun in shell pipelines, and the same files refused under php_kv.

Without a confining host, a script, readfile, writefile and the plug-ins'
own files (slvx, ecfx) take pipes and devices as the shell gives them.
Under php_kv they stay refused, and the models' messages say why ("not a
regular file", or for PHP's own /dev/stdin "names a file a process holds
open"), not that the file is missing. print and writefile("/dev/stdout")
(or a plug-in's output there) reach the pipe in the script's order. A plug-in's path cut at a NUL
byte (luplot's tofile and print) is refused and nothing is written.

usage: shell_pipes.py KVRUN PHP_KV_SO|- WORK
"""
import os
import shutil
import struct
import subprocess
import sys

FORCING = ["year,doy,hour,tair,q,wind,sw,lw,prec,pres,co2"] + [
    "2001,1,%d,%.1f,0.006,2,%d,320,0,97500,380" % (h, 280 + h * 0.5, 300 if 8 <= h <= 16 else 0)
    for h in range(24)
]
ECFX_FORCING = ["# day, hour, minute, T, vpd, wind, gsr, lw, rain, pressure, co2"] + [
    "200, %d, %d, %.2f, 0.5, 2.5, %.1f, 320, 0, 100, 390" % (i // 2, 30 * (i % 2), 15 + i * 0.1,
                                                           500.0 if 12 <= i <= 32 else 0.0)
    for i in range(48)
]


def main():
    kvrun, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[3])
    php_kv = sys.argv[2] if sys.argv[2] == "-" else os.path.abspath(sys.argv[2])
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    failures = []

    def write(name, text):
        with open(os.path.join(work, name), "w") as f:
            f.write(text)

    def run(name, shell, want_out=None, want_rc=0, want_err=None, out_bytes=None):
        r = subprocess.run(["bash", "-c", shell], cwd=work, capture_output=True, timeout=60,
                           env=dict(os.environ, KVRUN=kvrun, PHP_KV=php_kv))
        out, err = r.stdout, r.stderr.decode(errors="replace")
        ok = r.returncode == want_rc
        ok &= want_out is None or out.decode(errors="replace") == want_out
        ok &= out_bytes is None or out == out_bytes
        ok &= want_err is None or want_err in err + out.decode(errors="replace")
        print("%-34s %s" % (name, "ok" if ok else "FAILED rc=%d out=%r err=%r" % (r.returncode, out[:300], err[-300:])))
        if not ok:
            failures.append(name)
        return out

    # The script itself down a pipe.
    run("script from /dev/stdin", "echo 'print(1);' | \"$KVRUN\" /dev/stdin", "1\n")
    run("script from <(...)", "\"$KVRUN\" <(echo 'print(2);')", "2\n")
    # readfile and writefile on pipes and devices.
    write("cat.kvs", 'print(readfile("/dev/stdin"));\n')
    run("readfile /dev/stdin", "printf 'a\\nb\\n' | \"$KVRUN\" cat.kvs", "a\nb\n\n")
    write("doubles.kvs", 'writefile("/dev/stdout", buffer("double", [1.5, 2.5]));\n')
    run("writefile /dev/stdout | cat", "\"$KVRUN\" doubles.kvs | cat", out_bytes=struct.pack("<2d", 1.5, 2.5))
    # print's buffered output goes out before writefile writes to the same
    # pipe, so the reader sees the script's order, as the shell's echo and
    # redirections give it (echo p1; echo w2 > /dev/stdout; echo p3).
    write("order.kvs", 'print("p1");\nwritefile("/dev/stdout", "w2\\n");\nprint("p3");\n'
                       'writefile("/dev/stdout", "w4\\n", 1);\nwrite("p5\\n");\n')
    run("print, writefile, print | cat", "\"$KVRUN\" order.kvs | cat", "p1\nw2\np3\nw4\np5\n")
    write("null.kvs", 'writefile("/dev/null", "x"); writefile("/dev/null", "y", 1);\n'
                      'if (readfile("/dev/null") != "") error("not empty");\nprint("null ok");\n')
    run("writefile /dev/null", "\"$KVRUN\" null.kvs", "null ok\n")
    # slvx: the same forcing down a pipe and from a file gives the same output.
    write("input.csv", "\n".join(FORCING) + "\n")
    write("slvx_pipe.kvs", 'import slvx;\nvar m = slvx();\nm.set("spinup", 0);\n'
                           'm.io(ARGV[0], ARGV[1]);\nm.run();\n')
    by_file = run("slvx from a file", "\"$KVRUN\" slvx_pipe.kvs input.csv /dev/stdout | cat")
    run("slvx from /dev/stdin to stdout", "cat input.csv | \"$KVRUN\" slvx_pipe.kvs /dev/stdin /dev/stdout | cat",
        out_bytes=by_file if by_file.count(b"\n") > 20 else b"(no output by file)")
    # A plug-in's file that is the pipe of print's output comes after what was printed.
    write("slvx_order.kvs", 'import slvx;\nprint("before the run");\nvar m = slvx();\nm.set("spinup", 0);\n'
                            'm.io(ARGV[0], "/dev/stdout");\nm.run();\n')
    run("print, then slvx to /dev/stdout | cat", "\"$KVRUN\" slvx_order.kvs input.csv | cat",
        out_bytes=b"before the run\n" + by_file if by_file.count(b"\n") > 20 else b"(no output by file)")
    run("slvx output /dev/null", "\"$KVRUN\" slvx_pipe.kvs input.csv /dev/null")
    # ecfx's forcing down a pipe reads as from a file.
    write("forcing.txt", "\n".join(ECFX_FORCING) + "\n")
    os.makedirs(os.path.join(work, "out"))
    write("ecfx_pipe.kvs", 'import ecfx;\nvar site = ecfx(null);\n'
                           'var r = site.input(ARGV[0]);\nif (r != null) error(r);\nprint("ecfx input ok");\n')
    run("ecfx input file", "\"$KVRUN\" ecfx_pipe.kvs forcing.txt", "ecfx input ok\n")
    run("ecfx input /dev/stdin", "cat forcing.txt | \"$KVRUN\" ecfx_pipe.kvs /dev/stdin", "ecfx input ok\n")
    # luplot: a path cut at a NUL byte is refused, and nothing is written.
    write("nul_tofile.kvs", 'import luplot;\nvar r = lumora(8, 8);\nr.tofile("picture.png\\0.evil");\n')
    run("tofile path with NUL", "\"$KVRUN\" nul_tofile.kvs", want_rc=1, want_err="the path contains a NUL byte")
    write("nul_print.kvs", 'import luplot;\nvar v = lumora(8, 8).add("polygon").vertex();\n'
                           'v.add(1, 2, 3);\nv.print("dump.txt\\0ignored");\n')
    run("vertex print path with NUL", "\"$KVRUN\" nul_print.kvs", want_rc=1, want_err="the path contains a NUL byte")
    for made in ("picture.png", "dump.txt"):
        if os.path.exists(os.path.join(work, made)):
            print("%s was written" % made)
            failures.append(made)

    # Under php_kv pipes and devices stay refused, and the message says why.
    if php_kv != "-":
        def php(name, script, want):
            stem = "php_%d" % len(name)
            write(stem + ".kvs", script)
            code = ('$k = new_kavla(); kavla_load($k, "%s.kvs"); kavla_exec($k); kavla_error($k);' % stem)
            run("php_kv: " + name, "cat input.csv | php -n -d extension=\"$PHP_KV\" -r '%s'" % code, want_err=want)
        # A FIFO or a device is not a regular file; /dev/stdin is PHP's own
        # descriptor, refused whatever it is (here the pipe), before its kind.
        os.mkfifo(os.path.join(work, "fifo"))
        php("readfile a FIFO", 'print(readfile("fifo"));\n', "not a regular file")
        php("readfile /dev/stdin", 'print(readfile("/dev/stdin"));\n',
            "readfile: cannot open '/dev/stdin': names a file a process holds open")
        php("slvx io a FIFO", 'import slvx;\nvar m = slvx();\nm.io("fifo", "out.csv");\nm.run();\n',
            '"fifo" cannot be opened for reading: not a regular file.')
        php("slvx io /dev/stdin", 'import slvx;\nvar m = slvx();\nm.io("/dev/stdin", "out.csv");\nm.run();\n',
            '"/dev/stdin" cannot be opened for reading: names a file a process holds open.')
        php("slvx io /dev/null", 'import slvx;\nvar m = slvx();\nm.io("input.csv", "/dev/null");\nm.run();\n',
            '"/dev/null" cannot be opened for writing: not a regular file.')
        php("ecfx input /dev/stdin", 'import ecfx;\nvar s = ecfx(null);\nprint(s.input("/dev/stdin"));\n',
            "Failed to open /dev/stdin: names a file a process holds open")
    if failures:
        print("failed:", ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
