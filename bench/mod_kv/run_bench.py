#!/usr/bin/python3
"""Requests per second of a hello-world page: mod_kv against Apache's own
mod_lua, in one private server (event MPM, one process, 8 threads), same
concurrency, both parsing their script on every request (LuaCodeCache never).

  /usr/bin/python3 bench/mod_kv/run_bench.py --module build/lib/mod_kv.so --kvlib build/lib/libkvlib.so
"""
import argparse
import os
import re
import subprocess
import sys
from statistics import median

here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the checkout clean
sys.path.insert(0, os.path.join(here, "..", "..", "embed", "mod_kv", "tests"))
from private_apache import PrivateApache, crash_lines  # noqa: E402

LUA_CONF = """
<FilesMatch "\\.lua$">
    SetHandler lua-script
</FilesMatch>
LuaCodeCache never
LuaScope once
"""


def wrk(url, seconds, connections, threads):
    run = subprocess.run(["wrk", "-t%d" % threads, "-c%d" % connections, "-d%ds" % seconds, url],
                         capture_output=True, text=True, check=True)
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", run.stdout).group(1))
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", run.stdout)
    if errors:
        raise RuntimeError("%s: %s failed responses" % (url, errors.group(1)))
    return rate


def ab(url, requests, connections):
    """ab without keep-alive: a new connection per request. A fixed, modest
    count keeps the loopback's ephemeral ports (held in TIME_WAIT for a
    minute) from running out over the rounds."""
    run = subprocess.run(["ab", "-q", "-n", str(requests), "-c", str(connections), url],
                         capture_output=True, text=True, check=True)
    rate = float(re.search(r"Requests per second:\s+([\d.]+)", run.stdout).group(1))
    failed = int(re.search(r"Failed requests:\s+(\d+)", run.stdout).group(1))
    non2xx = re.search(r"Non-2xx responses:\s+(\d+)", run.stdout)
    if failed or non2xx:
        raise RuntimeError("%s: failed responses\n%s" % (url, run.stdout))
    return rate


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True)
    parser.add_argument("--kvlib", required=True)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--connections", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--ab-requests", type=int, default=3000)
    args = parser.parse_args()

    server = PrivateApache(args.module, args.kvlib,
                           scripts=[os.path.join(here, "hello.kvs"), os.path.join(here, "hello.lua")],
                           extra_conf=LUA_CONF, extra_modules=[("lua_module", "mod_lua.so")])
    with server:
        for page in ("/hello.kvs", "/hello.lua"):  # warm up, and check both answer
            out = subprocess.run(["curl", "-s", server.url(page)], capture_output=True, text=True).stdout
            if out != "Hello, world!":
                raise RuntimeError("%s answered %r" % (page, out))
            wrk(server.url(page), 2, args.connections, 2)
        tools = {
            "wrk, keep-alive": lambda url: wrk(url, args.seconds, args.connections, 2),
            "ab, no keep-alive": lambda url: ab(url, args.ab_requests, args.connections),
        }
        rates = {(tool, page): [] for tool in tools for page in ("/hello.kvs", "/hello.lua")}
        for _ in range(args.rounds):  # interleaved, so drift hits both alike
            for (tool, page), found in rates.items():
                found.append(tools[tool](server.url(page)))
        crashes = crash_lines(server.error_log())
        if crashes:
            raise RuntimeError("crash in error.log: %s" % crashes)
    print("concurrency %d, %d rounds (wrk %d s per run, ab %d requests per run)"
          % (args.connections, args.rounds, args.seconds, args.ab_requests))
    for tool in tools:
        kv, lua = rates[(tool, "/hello.kvs")], rates[(tool, "/hello.lua")]
        print("%s:" % tool)
        print("  mod_kv  hello.kvs: %s req/s (median %.0f)" % (", ".join("%.0f" % r for r in kv), median(kv)))
        print("  mod_lua hello.lua: %s req/s (median %.0f)" % (", ".join("%.0f" % r for r in lua), median(lua)))
        print("  ratio mod_kv / mod_lua (medians): %.2f" % (median(kv) / median(lua)))


if __name__ == "__main__":
    main()
