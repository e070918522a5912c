"""libkvoffice.so driven by a real foreign caller (ctypes), case by case.
Usage: kvoffice_ctypes_test.py path/to/libkvoffice.so"""
import ctypes
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "scripts")
DOUBLES = ctypes.POINTER(ctypes.c_double)
GUARD = b"\xa5" * 64

lib = ctypes.CDLL(os.path.abspath(sys.argv[1]))
lib.kv_vec1.argtypes = [DOUBLES, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p]
lib.kv_vec2.argtypes = [DOUBLES, ctypes.c_int, DOUBLES, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p]
lib.kv_mat.argtypes = [DOUBLES, ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p]
lib.kv_test.argtypes = [DOUBLES, ctypes.c_char_p]
for f in (lib.kv_vec1, lib.kv_vec2, lib.kv_mat, lib.kv_test):
    f.restype = ctypes.c_int

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


class Message:
    """A 256-byte message buffer with guard bytes after it."""

    def __init__(self, text=b""):
        self.raw = ctypes.create_string_buffer(256 + len(GUARD))
        self.raw.raw = text + b"\0" * (256 - len(text)) + GUARD if len(text) < 256 else text[:256] + GUARD

    @property
    def text(self):
        return self.raw.raw[:256].split(b"\0")[0].decode()

    def guard_intact(self):
        return self.raw.raw[256:] == GUARD and b"\0" in self.raw.raw[:256]


def script(name):
    return os.path.join(SCRIPTS, name).encode()


def ptr(a):
    return a.ctypes.data_as(DOUBLES)


def guarded(values):
    """(whole array with 8 guard doubles each side, the caller's view)."""
    whole = np.full(len(values) + 16, 7.25)
    whole[8:-8] = values
    return whole, whole[8:-8]


def guards_ok(whole):
    return np.all(whole[:8] == 7.25) and np.all(whole[-8:] == 7.25)


# --- kv_vec1 -----------------------------------------------------------------
def case_missing_script():
    msg = Message(b"unused")
    v = np.arange(3.0)
    rc = lib.kv_vec1(ptr(v), 3, script("no_such_script.kvs"), msg.raw)
    check(rc == 0 and "no_such_script.kvs" in msg.text and msg.guard_intact(),
          "missing script: 0 and the engine's message (%r)" % msg.text)


def case_double_in_place():
    whole, v = guarded(np.array([1.5, -2.0, 0.0, 1e300, 3.25]))
    msg = Message()
    rc = lib.kv_vec1(ptr(v), len(v), script("double.kvs"), msg.raw)
    check(rc == 1 and np.array_equal(v, [3.0, -4.0, 0.0, 2e300, 6.5]) and guards_ok(whole),
          "_PTR_ doubled in place, returns 1")


def case_argument_in_message_out():
    msg = Message(b"alpha beta")
    v = np.zeros(1)
    rc = lib.kv_vec1(ptr(v), 1, script("echo_argument.kvs"), msg.raw)
    check(rc == 1 and msg.text == "got [alpha beta] of 10" and msg.guard_intact(), "_ARG_ in, _MSG_ out")
    msg = Message(b"keep")
    rc = lib.kv_vec1(ptr(v), 1, script("copy_message.kvs"), msg.raw)
    check(rc == 1 and msg.text == "[keep]", "_MSG_ holds the argument text when the run starts")


def case_unterminated_argument():
    msg = Message(b"x" * 256)  # no terminator inside the 256 bytes
    v = np.zeros(1)
    rc = lib.kv_vec1(ptr(v), 1, script("argument_length.kvs"), msg.raw)
    check(rc == 1 and msg.text == "255" and msg.guard_intact(), "_ARG_ read with a bounded length (%r)" % msg.text)


def case_run_failure():
    msg = Message(b"why")
    v = np.zeros(2)
    rc = lib.kv_vec1(ptr(v), 2, script("fail.kvs"), msg.raw)
    check(rc == 0 and "stopped by the script: why" in msg.text and "fail.kvs" in msg.text and v[0] == 42,
          "run failure: 0, the engine's message, writes before the failure stay (%r)" % msg.text)


def case_parse_failure():
    msg = Message(b"arg")
    v = np.zeros(1)
    rc = lib.kv_vec1(ptr(v), 1, script("bad_syntax.kvs"), msg.raw)
    check(rc == 0 and "bad_syntax.kvs:1:" in msg.text, "parse failure: 0 and position (%r)" % msg.text)


def case_view_past_vector():
    whole, v = guarded(np.arange(4.0))
    msg = Message()
    rc = lib.kv_vec1(ptr(v), 4, script("view_past_vector.kvs"), msg.raw)
    check(rc == 0 and guards_ok(whole) and np.array_equal(v, np.arange(4.0)),
          "a view past _N_ is refused (%r)" % msg.text)


def case_nonpositive_count():
    for n in (0, -3):
        whole, v = guarded(np.arange(2.0))
        msg = Message()
        rc = lib.kv_vec1(ptr(v), n, script("view_empty.kvs"), msg.raw)
        check(rc == 0 and guards_ok(whole) and np.array_equal(v, np.arange(2.0)),
              "count %d lends no bytes (%r)" % (n, msg.text))


def case_long_message_bounded():
    msg = Message()
    v = np.zeros(1)
    rc = lib.kv_vec1(ptr(v), 1, script("long_message.kvs"), msg.raw)
    ok_bounds = msg.guard_intact() and len(msg.text) <= 255
    check(ok_bounds, "a 1000-character text written to _MSG_ stays in 256 bytes (rc %d, %d chars)"
          % (rc, len(msg.text)))


def case_long_path():
    path = ("/tmp/" + "p" * 600 + ".kvs").encode()
    msg = Message()
    v = np.zeros(1)
    rc = lib.kv_vec1(ptr(v), 1, path, msg.raw)
    check(rc == 0 and len(msg.text.encode()) == 255 and msg.guard_intact(),
          "a 600-character path: message cut to 255 bytes")


def case_null_arguments():
    msg = Message(b"argument text")
    v = np.zeros(1)
    rc = lib.kv_vec1(ptr(v), 1, None, msg.raw)
    check(rc == 0 and msg.text not in ("", "argument text") and msg.guard_intact(),
          "no script name: 0 and the engine's message (%r)" % msg.text)
    for n in (3, 0):
        msg = Message()
        rc = lib.kv_vec1(None, n, script("double.kvs"), msg.raw)
        check(rc == (1 if n == 0 else 0) and msg.guard_intact(),
              "null vector with count %d spans nothing (rc %d, %r)" % (n, rc, msg.text))
    msg = Message()
    rc = lib.kv_vec1(None, 2, script("view_empty.kvs"), msg.raw)
    check(rc == 0 and msg.text != "", "a view over a null vector fails (%r)" % msg.text)
    msg = Message()
    rc = lib.kv_mat(None, 2, 2, script("view_empty.kvs"), msg.raw)
    check(rc == 0 and msg.text != "", "a view over a null matrix fails (%r)" % msg.text)
    out = Message(b"untouched")
    check(lib.kv_test(None, out.raw) == 0 and out.text == "untouched", "kv_test without values: 0, nothing written")
    check(lib.kv_test(ptr(np.ones(4)), None) == 0, "kv_test without an output buffer: 0")


# --- kv_vec2 -----------------------------------------------------------------
def case_dot_product():
    rng = np.random.default_rng(7)
    for n1, n2 in ((5, 5), (7, 3), (1, 9)):
        a, b = rng.normal(size=n1), rng.normal(size=n2)
        msg = Message()
        rc = lib.kv_vec2(ptr(a), n1, ptr(b), n2, script("dot.kvs"), msg.raw)
        value, m1, m2 = msg.text.split()
        k = min(n1, n2)
        check(rc == 1 and abs(float(value) - np.dot(a[:k], b[:k])) <= 1e-12 and (int(m1), int(m2)) == (n1, n2),
              "kv_vec2 dot product %dx%d agrees with numpy" % (n1, n2))


def case_vec2_bounds():
    msg = Message()
    a, b = np.ones(3), np.ones(2)
    rc = lib.kv_vec2(ptr(a), 3, ptr(b), -1, script("dot.kvs"), msg.raw)
    check(rc == 0, "kv_vec2 with a negative second count cannot view it (%r)" % msg.text)


# --- kv_mat ------------------------------------------------------------------
def case_matrix_layout():
    m = np.array([[1.0, 2.0, 3.0], [10.0, 20.0, 30.0]])  # C order = row-major
    whole, flat = guarded(m.ravel())
    msg = Message()
    rc = lib.kv_mat(ptr(flat), 2, 3, script("matrix.kvs"), msg.raw)
    expected = 100.0 * np.arange(2)[:, None] + np.arange(3)[None, :]
    check(rc == 1 and msg.text == "6 60" and np.array_equal(flat.reshape(2, 3), expected) and guards_ok(whole),
          "kv_mat is row-major: row sums read, (r, c) written at r*NC+c")


def case_matrix_bounds():
    whole, flat = guarded(np.zeros(6))
    msg = Message()
    rc = lib.kv_mat(ptr(flat), 2, 3, script("view_past_matrix.kvs"), msg.raw)
    check(rc == 0 and guards_ok(whole), "a view past NR*NC is refused")
    for rows, columns in ((3, -2), (0, 4)):
        msg = Message()
        rc = lib.kv_mat(ptr(flat), rows, columns, script("view_empty.kvs"), msg.raw)
        check(rc == 0 and guards_ok(whole) and np.all(flat == 0),
              "a %d x %d matrix lends no bytes (%r)" % (rows, columns, msg.text))


def case_matrix_bytes_overflow():
    # rows x columns x 8 bytes beyond 64 bits is refused before any script runs.
    whole, flat = guarded(np.zeros(6))
    for rows, columns in ((2147483647, 2147483647), (2147483647, 1 << 30)):
        msg = Message()
        rc = lib.kv_mat(ptr(flat), rows, columns, script("view_empty.kvs"), msg.raw)
        check(rc == 0 and guards_ok(whole) and msg.guard_intact() and "too large" in msg.text,
              "a %d x %d matrix is refused (%r)" % (rows, columns, msg.text))
    msg = Message()
    rc = lib.kv_mat(ptr(flat), 2, 3, script("matrix.kvs"), msg.raw)
    check(rc == 1, "an ordinary matrix still runs (%r)" % msg.text)


# --- small thread stacks -----------------------------------------------------
def case_small_thread_stack():
    # A caller's thread with a 64 KB stack runs a short script.
    import threading
    result = {}

    def body():
        arr = np.array([1.0, 2.0, 3.0])
        msg = Message()
        result["rc"] = lib.kv_vec1(ptr(arr), 3, script("double.kvs"), msg.raw)
        result["arr"] = arr.tolist()
        result["msg"] = msg.text

    old = threading.stack_size(65536)
    try:
        t = threading.Thread(target=body)
        t.start()
        t.join()
    finally:
        threading.stack_size(old)
    check(result.get("rc") == 1 and result.get("arr") == [2.0, 4.0, 6.0],
          "a 64 KB thread runs a script (%r)" % result)


# --- kv_test -----------------------------------------------------------------
def case_kv_test():
    table = [
        (1.0, 2.5, -3.0, 1e20),
        (float("inf"), float("-inf"), -0.0, 5e-324),
        (1.7976931348623157e308, -2.2250738585072014e-308, 123456789.0, 0.0001),
    ]
    for values in table:
        out = Message(b"old text that is longer than the answer will be........")
        arr = np.array(values)
        rc = lib.kv_test(ptr(arr), out.raw)
        want = "%g, %g, %g, %g" % values
        check(rc == 9 and out.text == want and out.guard_intact(), "kv_test %r -> %r" % (values, out.text))


for name, case in list(globals().items()):
    if name.startswith("case_"):
        case()
sys.exit(1 if failures else 0)
