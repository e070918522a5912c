"""The private X display that the kvw benchmarks run their programs on,
started and stopped by the GUI tests' own scripts."""
import os, subprocess

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "host", "tests")


def start_display(state):
    """Starts a display whose details go to the file `state`; returns the
    environment that runs a program on it."""
    subprocess.run(["bash", os.path.join(TESTS, "start_display.sh"), state], check=True)
    env = dict(os.environ, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
    for line in open(state):
        key, _, value = line.strip().partition("=")
        if key == "DISPLAY":
            env["DISPLAY"] = value
    return env


def stop_display(state):
    subprocess.run(["bash", os.path.join(TESTS, "stop_display.sh"), state])
