#!/usr/bin/python3
"""A foreign caller of libkvoffice: Python ctypes hands a numpy vector to a
Kavla script, which standardises it in place and answers with a text.
Run: /usr/bin/python3 examples/kvoffice_demo.py [path/to/libkvoffice.so]"""
import ctypes
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
library = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "lib", "libkvoffice.so")
lib = ctypes.CDLL(os.path.abspath(library))
DOUBLES = ctypes.POINTER(ctypes.c_double)
lib.kv_vec1.argtypes = [DOUBLES, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p]
lib.kv_vec1.restype = ctypes.c_int
lib.kv_test.argtypes = [DOUBLES, ctypes.c_char_p]
lib.kv_test.restype = ctypes.c_int

# The calling-convention check first.
out = ctypes.create_string_buffer(256)
four = np.array([1.0, 2.5, -3.0, 1e20])
print("kv_test ->", lib.kv_test(four.ctypes.data_as(DOUBLES), out), out.value.decode())

heights = np.array([21.5, 18.0, 25.2, 19.9, 23.3, 20.7])
message = ctypes.create_string_buffer(b"tree heights", 256)   # _ARG_ in, _MSG_ out
script = os.path.join(HERE, "kvoffice_demo.kvs").encode()
ok = lib.kv_vec1(heights.ctypes.data_as(DOUBLES), len(heights), script, message)
print("kv_vec1 ->", ok, message.value.decode())
print("standardised in place:", np.round(heights, 3))

missing = ctypes.create_string_buffer(256)
ok = lib.kv_vec1(heights.ctypes.data_as(DOUBLES), len(heights), b"no_such.kvs", missing)
print("missing script ->", ok, missing.value.decode())
