#!/usr/bin/python3
"""Runs one example the way the README tells a new user to, from a fresh
folder that holds only a copy of what the example needs, and checks that it
ends with status 0, prints what it should and writes the files it promises.

Usage: check_example.py NAME --examples DIR --work DIR
                        [--kvrun PATH] [--kvw PATH] [--kvoffice PATH]
The GUI examples (--kvw) need DISPLAY set to a display with a window manager.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

import numpy as np

failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": " + detail))
    if not ok:
        failures.append(what)
    return ok


def fresh_folder(work, examples, names, sub=""):
    """An empty work folder holding copies of the named example files (in
    the subfolder `sub`, as the README's command line names them)."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, sub))
    for name in names:
        shutil.copy(os.path.join(examples, name), os.path.join(work, sub, name))


def run(command, cwd, timeout=600):
    done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=timeout)
    sys.stdout.write(done.stdout)
    sys.stderr.write(done.stderr)
    name = next(os.path.basename(c) for c in command if c.endswith((".kvs", ".py")))
    check("%s ends with status 0" % name, done.returncode == 0,
          "status %d" % done.returncode)
    return done.stdout


def decoded_image(path):
    """(format, width, height, standard deviation of the pixels) as
    ImageMagick reads the whole file, or None when it cannot."""
    if not os.path.isfile(path) or os.path.getsize(path) == 0:
        return None
    done = subprocess.run(["convert", path, "-format", "%m %w %h %[fx:standard_deviation]", "info:"],
                          capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stderr)
        return None
    kind, width, height, spread = done.stdout.split()
    return kind, int(width), int(height), float(spread)


def check_image(path, kind, width, height, drawn=True):
    image = decoded_image(path)
    # ImageMagick names a BMP by its header's version ("BMP3").
    if not check("%s is a readable %s file" % (os.path.basename(path), kind),
                 image is not None and image[0].startswith(kind), "read as %r" % (image,)):
        return
    check("%s is %dx%d" % (os.path.basename(path), width, height),
          image[1:3] == (width, height), "%dx%d" % image[1:3])
    if drawn:
        check("%s is not one flat colour" % os.path.basename(path), image[3] > 0.01,
              "pixel spread %g" % image[3])


def lines_matching(pattern, text):
    return [m.groups() for m in re.finditer(pattern, text, re.MULTILINE)]


# ---- the script examples, run as `cd examples && ../build/bin/kvrun NAME.kvs`

def demo(a):
    fresh_folder(a.work, a.examples, ["demo.kvs"])
    out = run([a.kvrun, "demo.kvs"], a.work)
    check("prints the daily canopy exchange", re.search(r"^canopia: daily net CO2 exchange -?\d+\.\d\d g C m-2$",
                                                       out, re.MULTILINE) is not None)
    fits = lines_matching(r"^krg: f\(([\d.]+)\) = (-?[\d.]+) \(exact (-?[\d.]+)\)$", out)
    check("prints two regression values", len(fits) == 2, repr(fits))
    for x, predicted, exact in fits:
        # y = sin(2 pi x) + x, fitted from 100 noiseless samples.
        truth = np.sin(2 * np.pi * float(x)) + float(x)
        check("krg at %s within 0.05 of sin(2 pi x) + x" % x,
              abs(float(predicted) - truth) < 0.05 and abs(float(exact) - truth) < 1e-4,
              "%s against %.4f" % (predicted, truth))
    check("says it wrote demo.png", "luplot: wrote demo.png (640 x 480)" in out)
    check_image(os.path.join(a.work, "demo.png"), "PNG", 640, 480)


def slvx_demo(a):
    fresh_folder(a.work, a.examples, ["slvx_demo.kvs"])
    out = run([a.kvrun, "slvx_demo.kvs"], a.work)
    forcing = os.path.join(a.work, "slvx_demo_input.csv")
    output = os.path.join(a.work, "slvx_demo_output.csv")
    if check("writes slvx_demo_input.csv", os.path.isfile(forcing)):
        rows = open(forcing).read().splitlines()
        check("the forcing holds a header and 8760 hours", len(rows) == 8761 and rows[0].startswith("year,doy,hour"),
              "%d lines" % len(rows))
    if check("writes slvx_demo_output.csv", os.path.isfile(output)):
        hours = [r for r in open(output).read().splitlines()[2:] if r]
        check("the output holds a year of hours", len(hours) == 8760, "%d rows" % len(hours))
    check("reports two spin-up years and the end",
          "Spin up: 1" in out and "Spin up: 2" in out and re.search(r"^done$", out, re.MULTILINE) is not None)
    months = lines_matching(r"^\s*(\d+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)$", out)
    check("prints twelve months", [int(m[0]) for m in months] == list(range(1, 13)), repr(months))
    if len(months) == 12:
        gpp = [float(m[1]) for m in months]
        check("summer GPP above winter GPP", min(gpp[5:8]) > max(gpp[0], gpp[11]), repr(gpp))


def canopia_demo(a):
    fresh_folder(a.work, a.examples, ["canopia_demo.kvs"])
    out = run([a.kvrun, "canopia_demo.kvs"], a.work)
    hours = lines_matching(r"^\s*(\d+)\s+(-?[\d.]+)\s+(\d+)\s+([\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)$", out)
    check("prints 24 hours", [int(h[0]) for h in hours] == list(range(24)), repr(hours))
    daily = lines_matching(r"^daily net uptake: (-?[\d.]+) g C m-2$", out)
    if check("prints the daily uptake", len(daily) == 1) and len(hours) == 24:
        # The day's sum again from the printed hourly values (umol m-2 s-1
        # over an hour, 12 g C a mole); each is rounded to 0.005.
        total = sum(float(h[4]) for h in hours) * 3600 * 12e-6
        check("the daily uptake is the sum of the hours", abs(total - float(daily[0][0])) < 24 * 0.005 * 3600 * 12e-6 + 0.005,
              "%s against %.4f" % (daily[0][0], total))
        # Uptake is positive: in the dark the canopy only breathes out, at
        # noon it takes up.
        check("release at midnight, uptake at noon", float(hours[0][2]) == 0 and float(hours[0][4]) < 0
              and float(hours[12][4]) > 0, repr((hours[0], hours[12])))
    vmax = lines_matching(r"^vmax\s+(\d+) -> nee at noon (-?[\d.]+)$", out)
    check("prints four vmax cases", [int(v[0]) for v in vmax] == [30, 60, 90, 120], repr(vmax))


# ---- the foreign caller: `/usr/bin/python3 examples/kvoffice_demo.py build/lib/libkvoffice.so`

def kvoffice_demo(a):
    fresh_folder(a.work, a.examples, ["kvoffice_demo.py", "kvoffice_demo.kvs"], "examples")
    out = run(["/usr/bin/python3", "examples/kvoffice_demo.py", a.kvoffice], a.work)
    heights = np.array([21.5, 18.0, 25.2, 19.9, 23.3, 20.7])
    mean, sd = heights.mean(), heights.std(ddof=1)
    check("kv_test answers 9 with its four values",
          re.search(r"^kv_test -> 9 1, 2.5, -3, 1e\+20$", out, re.MULTILINE) is not None)
    check("kv_vec1 gives numpy's mean and sample deviation",
          "kv_vec1 -> 1 tree heights: mean %.4f, sd %.4f" % (mean, sd) in out)
    found = re.search(r"^standardised in place: \[([^\]]*)\]$", out, re.MULTILINE)
    if check("prints the standardised vector", found is not None):
        got = np.array([float(v) for v in found.group(1).split()])
        check("the vector is standardised in place", got.shape == heights.shape and
              np.allclose(got, np.round((heights - mean) / sd, 3), atol=1e-9), repr(got))
    check("a missing script answers 0 with a message", re.search(r"^missing script -> 0 \S", out, re.MULTILINE) is not None)


# ---- the GUI examples: `build/bin/kvw examples/NAME.kvs`, closed as a user would

def xdotool(*args):
    done = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    return done.stdout if done.returncode == 0 else ""


def wait_for_frame(pid, title, process, seconds=90):
    """The visible window of process pid whose title matches `title`."""
    end = time.time() + seconds
    while time.time() < end and process.poll() is None:
        for window in xdotool("search", "--onlyvisible", "--pid", str(pid)).split():
            name = xdotool("getwindowname", window).strip()
            if re.fullmatch(title, name):
                return window, name
        time.sleep(0.2)
    return None, None


def run_gui(a, name, title, expect_out, drawn=True, extra_check=None):
    """Starts the example, waits for its frame titled `title` (a pattern),
    pictures it, closes it and checks that kvw ends well and that its
    standard output matches the pattern `expect_out`."""
    fresh_folder(a.work, a.examples, [name + ".kvs"], "examples")
    stdout = open(os.path.join(a.work, "stdout.txt"), "w")
    stderr = open(os.path.join(a.work, "stderr.txt"), "w")
    process = subprocess.Popen([a.kvw, "examples/%s.kvs" % name], cwd=a.work, stdin=subprocess.DEVNULL,
                               stdout=stdout, stderr=stderr)
    try:
        window, shown = wait_for_frame(process.pid, title, process)
        if check("the frame is shown with its title", window is not None):
            print("frame %s: %s" % (window, shown))
            time.sleep(1)  # let it lay out and paint before the picture
            shot = os.path.join(a.work, "frame.png")
            subprocess.run("xwd -silent -id %s | convert xwd:- %s" % (window, shot), shell=True)
            geometry = dict(re.findall(r"(\w+)=(\d+)", xdotool("getwindowgeometry", "--shell", window)))
            check_image(shot, "PNG", int(geometry.get("WIDTH", 0)), int(geometry.get("HEIGHT", 0)), drawn)
            if extra_check:
                extra_check(shown)
            # Close it with the window manager's key, as a user would; other
            # windows may take the focus in between, so try again until it ends.
            for _ in range(20):
                if process.poll() is not None:
                    break
                xdotool("windowactivate", "--sync", window)
                xdotool("key", "--clearmodifiers", "alt+F4")
                try:
                    process.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    pass
        try:
            status = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        stdout.close()
        stderr.close()
    out = open(os.path.join(a.work, "stdout.txt")).read()
    sys.stdout.write(out)
    sys.stderr.write(open(os.path.join(a.work, "stderr.txt")).read())
    check("kvw ends with status 0 when the frame is closed", status == 0, "status %r" % status)
    check("prints on closing what it should", re.fullmatch(expect_out, out) is not None,
          "got %r, expected %r" % (out, expect_out))


def kvw_form(a):
    run_gui(a, "kvw_form", r"Kavla - field site registration",
            re.escape("registered: Hyytiala at 61.85 N 24.29 E, boreal forest; every 30 min; canopy 18 m; fluxes\n"
                      "notes: Tower at the stand centre; access by the forest road.\n"))


def kvw_app(a):
    run_gui(a, "kvw_app", r"Kavla - station readings", "")
    # The tool images it writes beside itself and shows in the tool bar.
    for icon in ["kvw_app_add.bmp", "kvw_app_export.bmp"]:
        check_image(os.path.join(a.work, icon), "BMP", 16, 16)


def gui_demo(a):
    screen = xdotool("getdisplaygeometry").split()

    def title_names_the_screen(shown):
        check("the title names the display's size",
              re.search(r" - screen %sx%s - " % tuple(screen), shown) is not None, shown)

    # An empty frame: it reports its sizes as the window manager sets them,
    # and says goodbye when it closes.
    run_gui(a, "gui_demo", r"Kavla demo - \d+ s left - screen \d+x\d+ - drop a file here",
            r"(the window is now \d+ x \d+ pixels\n)*goodbye after 0 drop\(s\)\n", False, title_names_the_screen)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("--examples", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--kvrun")
    parser.add_argument("--kvw")
    parser.add_argument("--kvoffice")
    a = parser.parse_args()
    globals()[a.name](a)
    print("%d failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
