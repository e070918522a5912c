#!/usr/bin/python3
"""mod_kv under a real Apache: one suite per ctest case.

  requests     the table of requests (parameters, content types, failures,
               uploads, refused paths and bodies)
  concurrency  200 requests, 16 at a time, each echoing its own id
  restart      graceful restarts reload the module; it keeps serving
  limits       64 KB worker stacks (ThreadStackSize 65536) and KvTimeLimit:
               scripts that never end fail, free their workers and let the
               server stop
  attacks      bodies of keys crafted to collide in a hash table, scripts
               that run or grow for ever, a builtin asked to build far past
               KvMemoryLimit, a script name swapped for a link:
               other clients are answered meanwhile, limits hold, the
               swapped-in file never runs

Requests are made with curl; Python's urllib.parse is the reference for
parameter decoding.
"""
import argparse
import concurrent.futures
import glob
import hashlib
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.parse

sys.dont_write_bytecode = True  # keep the checkout clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from private_apache import PrivateApache, server_faults  # noqa: E402

SCRIPTS = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scripts", "*.kvs")))
BODY_LIMIT = 1024 * 1024
# An alias whose URIs are longer than the names of the files they map to.
LONG_ALIAS = "/" + "/".join(["an-alias-much-longer-than-the-folder-it-names"] * 4)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


class Response:
    def __init__(self, status, content_type, body):
        self.status, self.content_type, self.body = status, content_type, body

    def __repr__(self):
        return "status %s, type %r, body %r" % (self.status, self.content_type, self.body[:300])


def curl(url, *args):
    with tempfile.NamedTemporaryFile() as out:
        run = subprocess.run(["curl", "-s", "-S", "--max-time", "60", "-o", out.name,
                              "-w", "%{http_code}\n%{content_type}", *args, url],
                             capture_output=True)
        status, _, content_type = run.stdout.decode().partition("\n")
        return Response(int(status or 0), content_type, open(out.name, "rb").read())


def netstrings(data):
    """Reads "length:bytes," items, as params.kvs writes them."""
    items, pos = [], 0
    while pos < len(data):
        colon = data.index(b":", pos)
        n = int(data[pos:colon])
        items.append(data[colon + 1:colon + 1 + n])
        assert data[colon + 1 + n:colon + 2 + n] == b",", data
        pos = colon + 2 + n
    return dict(zip(items[0::2], items[1::2]))


def reference_params(text):
    pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, encoding="latin-1")
    return {k.encode("latin-1"): v.encode("latin-1") for k, v in pairs}


def random_query(rng):
    """Well-formed queries (every segment has "=", no empty keys, no %00), on
    which the module's reading and urllib's must agree."""
    def segment(length):
        out = []
        for _ in range(length):
            kind = rng.random()
            if kind < 0.6:
                out.append(rng.choice("abcXYZ019-_.~*"))
            elif kind < 0.75:
                out.append("+")
            else:
                out.append("%%%02X" % rng.choice([0x20, 0x26, 0x3D, 0x2B, 0x25, 0x3C, 0xC3, 0xA9, 0xFF, 0x0A]))
        return "".join(out)
    pairs = ["k%d%s=%s" % (rng.randrange(6), segment(rng.randrange(0, 4)), segment(rng.randrange(0, 12)))
             for _ in range(rng.randrange(1, 8))]
    return "&".join(pairs)


def params_cases():
    fixed = [
        "a=1&b=x%41y+z",
        "name=John+Smith&city=S%C3%A3o%20Paulo&amp=%26&eq=a%3Db",
        "empty=&blank=+&plus=%2B",
        "a=1&a=2&a=3",
        "v=1=2=3&w=%3F",
        "key%20with%20blanks=value+with+blanks&x=%E2%82%AC",
    ]
    rng = random.Random(20261217)
    return fixed + [random_query(rng) for _ in range(6)]


def test_params(server):
    url = server.url("/params.kvs")
    for query in params_cases():
        want = reference_params(query)
        got = netstrings(curl(url + "?" + query).body)
        check(got.pop(b"HTTP_METHOD", None) == b"GET", "GET method for %r" % query)
        check(got == want, "GET %r: got %r, want %r" % (query, got, want))

        got = netstrings(curl(url + "?ignored=1", "--data-binary", query,
                              "-H", "Content-Type: application/x-www-form-urlencoded").body)
        check(got.pop(b"HTTP_METHOD", None) == b"POST", "POST method for %r" % query)
        check(got == want, "POST %r: got %r, want %r" % (query, got, want))

    # Where the module's reading differs from urllib's by design.
    table = [
        ([], "", {b"HTTP_METHOD": b"GET"}),
        ([], "?=1&b=2", {b"HTTP_METHOD": b"GET", b"b": b"2"}),
        ([], "?x&y=1", {b"HTTP_METHOD": b"GET", b"x&y": b"1"}),
        ([], "?a=1&tail", {b"HTTP_METHOD": b"GET", b"a": b"1"}),
        ([], "?bad=%zz1&one=%4g", {b"HTTP_METHOD": b"GET", b"bad": b"", b"one": b"\x04"}),
        (["-X", "DELETE"], "?a=1", {b"HTTP_METHOD": b"GET", b"a": b"1"}),
        (["-X", "PUT", "--data-binary", "p=%41"], "?q=1", {b"HTTP_METHOD": b"POST", b"p": b"A"}),
        (["-X", "POST", "--data-binary", ""], "?q=1", {b"HTTP_METHOD": b"POST"}),
        # A multipart body: the parameters come from the query string.
        (["-F", "note=hello"], "?from=query&x=%41", {b"HTTP_METHOD": b"POST", b"from": b"query", b"x": b"A"}),
    ]
    for args, query, want in table:
        got = netstrings(curl(url + query, *args).body)
        check(got == want, "%s %r: got %r, want %r" % (args, query, got, want))


def test_responses(server):
    u = server.url
    escaped = "&lt;b&gt;bad &amp; worse&lt;/b&gt;"
    table = [
        # path, curl arguments, status, content type, body test
        ("/hello.kvs", [], 200, "text/html", lambda b: b == b"Hello, world!"),
        ("/empty.kvs", [], 200, "text/html", lambda b: b == b"Default OK response."),
        ("/mime_png.kvs", [], 200, "image/png", lambda b: b == b"not really a png"),
        ("/mime_after_send.kvs", [], 200, "text/html", lambda b: b == b"first second"),
        ("/mime_unknown.kvs", [], 200, "application/octet-stream", lambda b: b == b"bytes"),
        ("/fail_run.kvs", [], 500, "text/html",
         lambda b: escaped.encode() in b and b"<b>" not in b),
        ("/fail_parse.kvs", [], 500, "text/html", lambda b: b"fail_parse.kvs" in b),
        ("/fail_after_send.kvs", [], 500, "text/html",
         lambda b: b.startswith(b"before<br>") and b"then &lt;failed&gt;" in b),
        ("/fail_after_large_send.kvs", [], 200, "text/html",
         lambda b: len(b) > 2048 * 64 and b.startswith(b"0123") and b.rstrip().endswith(b"late &lt;failure&gt;")),
        ("/missing_argument.kvs", [], 500, "text/html", lambda b: b"env" in b),
        ("/deep_recursion.kvs", [], 500, "text/html",
         lambda b: b.startswith(b"start;") and b"stack overflow" in b),
        ("/whoami.kvs", [], 200, "text/plain", lambda b: b == b"user="),
        ("/private/whoami.kvs", ["-u", "alice:s3cret"], 200, "text/plain", lambda b: b == b"user=alice"),
        ("/private/whoami.kvs", ["-u", "alice:wrong"], 401, None, lambda b: b"user=" not in b),
        ("/send_buffer.kvs", [], 200, "text/html", lambda b: b == b"ABC|-9999|3|-9999"),
        ("/pipes_refused.kvs", [], 500, "text/html",
         lambda b: b"readfile: cannot open &#39;/dev/zero&#39;: not a regular file" in b
         or b"readfile: cannot open '/dev/zero': not a regular file" in b),
        ("/send_overrun.kvs", [], 500, "text/html",
         lambda b: b"exceeds the buffer" in b and b"ABC" not in b),
        ("/env.kvs?q=1&r=2", [], 200, "text/plain", lambda b: b == b"GET|q=1&r=2|/env.kvs|[]|[]"),
        ("/info.kvs", ["-H", "X-Probe: <i>&\"x\""], 200, "text/html",
         lambda b: b"HTTP_X_PROBE=&lt;i&gt;&amp;&quot;x&quot;<br>" in b and b"REQUEST_METHOD=GET<br>" in b),
        # The README's greeting page: request values go out as plain text.
        ("/readme_hello.kvs", [], 200, "text/plain", lambda b: b == b"Hello from 127.0.0.1, stranger!"),
        ("/readme_hello.kvs?name=%3Cscript%3Ealert(1)%3C/script%3E", [], 200, "text/plain",
         lambda b: b == b"Hello from 127.0.0.1, <script>alert(1)</script>!"),
        ("/aliased/hello.kvs", [], 200, "text/html", lambda b: b == b"Hello, world!"),
        (LONG_ALIAS + "/hello.kvs", [], 200, "text/html", lambda b: b == b"Hello, world!"),
        # Refused before any script runs.
        ("/hello.kvs/more/path", [], 404, None, lambda b: b"Hello" not in b),
        ("/hello.kvs/" + "x" * 3000, [], 404, None, lambda b: b"Hello" not in b),
        ("/empty.kvs/..%2fhello.kvs", [], 404, None, lambda b: b"Default" not in b),
        ("/no_such_script.kvs", [], 404, None, lambda b: True),
        ("/folder.kvs", [], 404, None, lambda b: True),
        ("/" + "/".join(["d" * 100] * 5) + "/hello.kvs", [], 414, None, lambda b: b"Hello" not in b),
        ("/deep/hello.kvs", [], 500, None, lambda b: b"Hello" not in b),
        # Above the document root: the server refuses these itself.
        ("/../hello.kvs", ["--path-as-is"], 400, None, lambda b: b"Hello" not in b),
        ("/%2e%2e/%2e%2e/hello.kvs", ["--path-as-is"], 400, None, lambda b: b"Hello" not in b),
    ]
    for path, args, status, content_type, body_ok in table:
        r = curl(u(path), *args)
        ok = r.status == status and (content_type is None or r.content_type.split(";")[0] == content_type) \
            and body_ok(r.body)
        check(ok, "%s %s: %r" % (path[:80], args, r))


def readme_example_matches():
    """The greeting page in README.md is the script the suite serves."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "README.md")) as f:
        readme = f.read().split("\n")
    start = next(i for i, line in enumerate(readme) if 'HTTP_PARS["name"]' in line)
    while start > 0 and readme[start - 1].startswith("    "):
        start -= 1
    end = start
    while end < len(readme) and readme[end].startswith("    "):
        end += 1
    example = [line[4:] for line in readme[start:end]]
    with open(os.path.join(here, "scripts", "readme_hello.kvs")) as f:
        script = f.read().split("\n")[1:-1]  # less its first comment line
    return check(example == script, "README example differs from readme_hello.kvs: %r" % example)


def write_random_file(path, size, seed):
    data = random.Random(seed).randbytes(size)
    with open(path, "wb") as f:
        f.write(data)
    return data


def test_uploads(server, work):
    u = server.url
    upload = os.path.join(work, "upload.bin")
    data = write_random_file(upload, 100 * 1024, 7)
    r = curl(u("/echo_payload.kvs"), "-F", "file=@%s;type=application/octet-stream" % upload)
    check(r.status == 200 and r.content_type == "application/octet-stream"
          and hashlib.sha256(r.body).hexdigest() == hashlib.sha256(data).hexdigest(),
          "multipart upload echoed: %d bytes back of %d, status %d" % (len(r.body), len(data), r.status))

    # A text field before the file, a second file after it, a query string.
    second = os.path.join(work, "second.txt")
    with open(second, "wb") as f:
        f.write(b"second part")
    first = os.path.join(work, "first.txt")
    with open(first, "wb") as f:
        f.write(b"uploaded text")
    r = curl(u("/payload_info.kvs?from=query"), "-F", "note=hello", "-F", "f=@%s;type=text/plain" % first,
             "-F", "g=@%s;type=text/plain" % second)
    lines = r.body.split(b"\n")
    check(r.status == 200 and lines[0] == b"length=13" and b"str=uploaded text" in lines
          and b"hello" in r.body and b"second part" not in r.body.split(b"str=")[1],
          "multipart with fields: %r" % r)

    # Content-Type header of the part in lower case.
    boundary = "b0und4ry"
    body = ("--%s\r\ncontent-disposition: form-data; name=\"f\"; filename=\"x\"\r\n"
            "content-type: text/plain\r\n\r\nlower case headers\r\n--%s--\r\n" % (boundary, boundary))
    r = curl(u("/payload_info.kvs"), "-H", "Content-Type: multipart/form-data; boundary=" + boundary,
             "--data-binary", body)
    check(b"str=lower case headers\n" in r.body and b"length=18\n" in r.body, "lower-case part headers: %r" % r)

    # A multipart body cut short: the payload stays within the body.
    body = "--%s\r\nContent-Type: text/plain\r\n\r\nab" % ("y" * 40)
    r = curl(u("/payload_info.kvs"), "-H", "Content-Type: multipart/form-data; boundary=" + "y" * 40,
             "--data-binary", body)
    check(r.status == 200 and b"length=0\n" in r.body, "truncated multipart: %r" % r)

    # A plain body is the payload; asking to send past it fails the run.
    r = curl(u("/payload_info.kvs"), "--data-binary", "a=1&b=2")
    check(r.body == b"length=7\nform=a=1&b=2\nstr=a=1&b=2\n", "plain body payload: %r" % r)
    r = curl(u("/payload_overrun.kvs"), "--data-binary", "abc")
    check(r.status == 500 and b"exceeds the buffer" in r.body, "payload overrun refused: %r" % r)
    r = curl(u("/payload_view.kvs"), "--data-binary", "abc")
    check(r.status == 500 and r.body.startswith(b"97,99;") and b"payload_view.kvs:5" in r.body,
          "views bounded by the payload: %r" % r)
    r = curl(u("/payload_info.kvs"))
    check(r.body == b"length=none\nform=\nstr=\n", "GET has no payload: %r" % r)


def test_body_limit(server, work):
    u = server.url
    exact = os.path.join(work, "exact.bin")
    write_random_file(exact, BODY_LIMIT, 1)
    r = curl(u("/payload_info.kvs"), "--data-binary", "@" + exact, "-H", "Content-Type: application/x-binary")
    check(r.status == 200 and r.body.startswith(b"length=%d\n" % BODY_LIMIT), "body at the limit: %r" % r)

    over = os.path.join(work, "over.bin")
    write_random_file(over, BODY_LIMIT + 1, 2)
    r = curl(u("/payload_info.kvs"), "--data-binary", "@" + over, "-H", "Content-Type: application/x-binary")
    check(r.status == 413 and b"length=" not in r.body, "body over the limit: %r" % r)
    r = curl(u("/payload_info.kvs"), "--data-binary", "@" + over, "-H", "Content-Type: application/x-binary",
             "-H", "Transfer-Encoding: chunked")
    check(r.status == 413 and b"length=" not in r.body, "chunked body over the limit: %r" % r)


def test_short_body(server):
    """A client that promises 1000 bytes and sends 10: the script never runs."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as s:
        s.sendall(b"POST /payload_info.kvs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n"
                  b"Content-Type: application/x-binary\r\n\r\n0123456789")
        s.shutdown(socket.SHUT_WR)
        answer = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    status_line = answer.split(b"\r\n", 1)[0]
    check(b" 400 " in status_line and b"length=" not in answer, "short body refused: %r" % answer[:200])
    check("Error reading request entity data" in server.error_log(), "short body logged")


def extra_conf(server_dir):
    """An alias outside the document root, a folder named like a script, a
    nested folder whose relative path is too long, an alias to a folder
    whose own path is too long."""
    long_rel = os.path.join(server_dir, "htdocs", *(["d" * 100] * 5))
    deep = os.path.join(server_dir, "deep", *(["e" * 120] * 5))
    for folder in (os.path.join(server_dir, "other"), os.path.join(server_dir, "htdocs", "folder.kvs"),
                   long_rel, deep):
        os.makedirs(folder, exist_ok=True)
    hello = os.path.join(server_dir, "htdocs", "hello.kvs")
    for folder in (os.path.join(server_dir, "other"), long_rel, deep):
        with open(hello, "rb") as src, open(os.path.join(folder, "hello.kvs"), "wb") as dst:
            dst.write(src.read())
    private = os.path.join(server_dir, "htdocs", "private")
    os.makedirs(private, exist_ok=True)
    with open(os.path.join(server_dir, "htdocs", "whoami.kvs"), "rb") as src, \
            open(os.path.join(private, "whoami.kvs"), "wb") as dst:
        dst.write(src.read())
    subprocess.run(["htpasswd", "-c", "-b", "-B", os.path.join(server_dir, "htpasswd"), "alice", "s3cret"],
                   check=True, capture_output=True)
    return """Alias /aliased "{dir}/other"
Alias %s "{dir}/other"
Alias /deep "%s"
<Directory "{dir}/htdocs/private">
    AuthType Basic
    AuthName "mod_kv test"
    AuthBasicProvider file
    AuthUserFile "{dir}/htpasswd"
    Require valid-user
</Directory>
""" % (LONG_ALIAS, deep)


def make_server(args):
    auth = [("auth_basic_module", "mod_auth_basic.so"), ("authn_core_module", "mod_authn_core.so"),
            ("authn_file_module", "mod_authn_file.so"), ("authz_user_module", "mod_authz_user.so")]
    server = PrivateApache(args.module, args.kvlib, args.apache, scripts=SCRIPTS, limit_body=BODY_LIMIT,
                           extra_modules=auth, preload=args.preload)
    server.extra_conf = extra_conf(server.dir)
    server.make_world_readable()
    return server


def test_plugin_beside_script(server, depplug):
    """A plug-in beside the script whose own library sits beside it."""
    r = curl(server.url("/depplug_beside.kvs"))
    if not depplug:
        return
    check(r.status == 200 and r.body == b"answer 42", "a plug-in with a library beside it: %r" % (r,))


def suite_requests(args):
    server = make_server(args)
    if args.depplug:
        for name in ("depplug.so", "libdephelper.so"):
            shutil.copy(os.path.join(args.depplug, name), server.path("htdocs", name))
        server.make_world_readable()
    with server, tempfile.TemporaryDirectory() as work:
        test_params(server)
        test_plugin_beside_script(server, args.depplug)
        readme_example_matches()
        test_responses(server)
        test_uploads(server, work)
        test_body_limit(server, work)
        test_short_body(server)
        check(not server_faults(server), "no crash or sanitizer report: %s" % server_faults(server))
        check("fail_run.kvs" in server.error_log(), "failures are logged")


def suite_concurrency(args):
    expected_sum = sum(i % 7 for i in range(20000))

    def one(server, i):
        if i % 10 == 3:
            r = curl(server.url("/fail_id.kvs?id=%d" % i))
            return r.status == 500 and ("failed &lt;%d&gt;" % i).encode() in r.body, r
        if i % 2:
            r = curl(server.url("/echo_id.kvs?id=%d" % i))
            want = "id=%d;method=GET;sum=%d;query=id=%d" % (i, expected_sum, i)
        else:
            r = curl(server.url("/echo_id.kvs?tag=%d" % i), "--data-binary", "id=%d" % i)
            want = "id=%d;method=POST;sum=%d;query=tag=%d" % (i, expected_sum, i)
        return r.status == 200 and r.body == want.encode(), r

    with make_server(args) as server:
        with concurrent.futures.ThreadPoolExecutor(max_workers=16) as pool:
            results = list(pool.map(lambda i: one(server, i), range(200)))
        bad = [(i, r) for i, (ok, r) in enumerate(results) if not ok]
        check(not bad, "%d of 200 concurrent responses wrong, e.g. %r" % (len(bad), bad[:3]))
        check(not server_faults(server), "no crash or sanitizer report: %s" % server_faults(server))


def install_linked_plugin(server, depplug):
    """depplug installed with its helper library in a folder outside the
    document root, and a link to it beside linked/depplug_beside.kvs."""
    plugins = server.path("plugins")
    linked = server.path("htdocs", "linked")
    os.makedirs(plugins)
    os.makedirs(linked)
    for name in ("depplug.so", "libdephelper.so"):
        shutil.copy(os.path.join(depplug, name), plugins)
    os.symlink(os.path.join(plugins, "depplug.so"), os.path.join(linked, "depplug.so"))
    shutil.copy(server.path("htdocs", "depplug_beside.kvs"), linked)
    server.make_world_readable()


def suite_restart(args):
    server = make_server(args)
    if args.depplug:
        install_linked_plugin(server, args.depplug)
    with server:
        for round_ in range(3):
            r = curl(server.url("/echo_id.kvs?id=%d" % round_))
            check(r.status == 200 and r.body.startswith(b"id=%d;" % round_), "round %d: %r" % (round_, r))
            r = curl(server.url("/empty.kvs"))
            check(r.body == b"Default OK response.", "round %d default: %r" % (round_, r))
            # Each round's worker process is new, so nothing there has
            # loaded the helper library yet: the plug-in behind the link
            # finds it beside its own file, as under kvrun and php_kv.
            if args.depplug:
                r = curl(server.url("/linked/depplug_beside.kvs"))
                check(r.status == 200 and r.body == b"answer 42", "round %d, a linked plug-in: %r" % (round_, r))
            if round_ < 2:
                server.graceful()
        check(not server_faults(server), "no crash or sanitizer report: %s" % server_faults(server))


def test_bad_time_limit(args):
    for conf, message in (("KvTimeLimit soon", "KvTimeLimit takes a number of seconds"),
                          ("KvMemoryLimit lots", "KvMemoryLimit takes a number of megabytes"),
                          ("KvMemoryLimit -1", "KvMemoryLimit takes a number of megabytes")):
        server = PrivateApache(args.module, args.kvlib, args.apache, extra_conf=conf + "\n", preload=args.preload)
        try:
            server.port = 1
            server.write_conf()
            run = subprocess.run([server.apache, "-t", "-f", server.conf], capture_output=True, text=True)
            check(run.returncode != 0 and message in run.stderr,
                  "%r is a configuration error: %r" % (conf, run.stderr))
        finally:
            server.remove()


def suite_limits(args):
    test_bad_time_limit(args)
    server = PrivateApache(args.module, args.kvlib, args.apache, scripts=SCRIPTS, preload=args.preload,
                           extra_conf="ThreadStackSize 65536\nKvTimeLimit 1\n")
    server.make_world_readable()
    with server:
        r = curl(server.url("/echo_id.kvs?id=64"))
        check(r.status == 200 and r.body.startswith(b"id=64;"), "a script runs on a 64 KB worker stack: %r" % r)
        r = curl(server.url("/hello.kvs"))
        check(r.status == 200 and r.body == b"Hello, world!", "the smallest page on a 64 KB stack: %r" % r)
        r = curl(server.url("/deep_recursion.kvs"))
        check(r.status == 500 and b"stack overflow" in r.body, "deep recursion on a 64 KB stack: %r" % r)
        r = curl(server.url("/forever.kvs"))
        check(r.status == 500 and b"forever.kvs:3: time limit exceeded" in r.body,
              "a script that never ends fails at the limit: %r" % r)
        # Every worker taken by a script that never ends, the clients giving
        # up at once: the workers come back, and the server answers again.
        with concurrent.futures.ThreadPoolExecutor(max_workers=server.threads) as pool:
            list(pool.map(lambda i: curl(server.url("/forever.kvs?i=%d" % i), "--max-time", "0.3"),
                          range(server.threads)))
        r = curl(server.url("/echo_id.kvs?id=65"))
        check(r.status == 200 and r.body.startswith(b"id=65;"), "the server answers after the runaway scripts: %r" % r)
        # Busy workers again, and then the server is stopped: it stops.
        with concurrent.futures.ThreadPoolExecutor(max_workers=server.threads) as pool:
            list(pool.map(lambda i: curl(server.url("/forever.kvs?j=%d" % i), "--max-time", "0.3"),
                          range(server.threads)))
            pid = server.pid()
            server.stop()
            try:
                os.kill(pid, 0)
                stopped = False
            except ProcessLookupError:
                stopped = True
        check(stopped, "the server stops while scripts were running")
        check(not server_faults(server), "no crash or sanitizer report: %s" % server_faults(server))


def colliding_keys(count):
    """Integer keys that all had one hash in the engine's old, unkeyed table:
    its mix (u >> 4) * 0x9E3779B97F4A7C15 is invertible modulo 2^64, so any
    product whose halves differ by the same bits gives such a key."""
    inverse = pow(0x9E3779B97F4A7C15, -1, 1 << 64)
    keys, hi = [], 0
    while len(keys) < count:
        hi += 1
        run = (hi << 32) | ((hi & 0xFFFFFFFF) ^ 0x5BD1E995)
        v = (run * inverse) & ((1 << 64) - 1)
        if v >> 59 == 0:
            keys.append(v << 4)
    return keys


def test_flooding_and_runaways(server, work):
    """Two flooding POSTs and two scripts that never end, while 20 other
    clients ask for a page: all are answered."""
    count = 100000
    flood = os.path.join(work, "flood.txt")
    with open(flood, "w") as f:
        f.write("&".join("%d=v" % k for k in colliding_keys(count)))
    ordinary = os.path.join(work, "ordinary.txt")
    with open(ordinary, "w") as f:
        f.write("&".join("field%d=v" % i for i in range(count)))
    r = curl(server.url("/count_params.kvs"), "--data-binary", "@" + ordinary)
    check(r.status == 200 and r.body == b"params=%d" % (count + 1), "ordinary keys bound: %r" % r)

    def flooding(i):
        return curl(server.url("/count_params.kvs?f=%d" % i), "--max-time", "30", "--data-binary", "@" + flood)

    def runaway(i):
        return curl(server.url("/forever.kvs?r=%d" % i), "--max-time", "30")

    def other(i):
        return curl(server.url("/hello.kvs?o=%d" % i), "--max-time", "30")

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        attacks = [pool.submit(flooding, 0), pool.submit(flooding, 1), pool.submit(runaway, 0),
                   pool.submit(runaway, 1)]
        others = list(pool.map(other, range(20)))
        floods = [a.result() for a in attacks[:2]]
        runaways = [a.result() for a in attacks[2:]]
    bad = [r for r in others if not (r.status == 200 and r.body == b"Hello, world!")]
    check(not bad, "%d of 20 other clients not answered, e.g. %r" % (len(bad), bad[:2]))
    for r in floods:
        check((r.status == 200 and r.body == b"params=%d" % (count + 1)) or
              (r.status == 500 and b"time limit exceeded" in r.body),
              "a flooding POST binds its keys, or ends at the time limit: %r" % r)
    for r in runaways:
        check(r.status == 500 and b"time limit exceeded" in r.body, "a runaway script ends at the limit: %r" % r)


def status_megabytes(pid, field):
    """A process's VmRSS (resident now) or VmHWM (resident at its peak)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def test_memory_limit(server, sanitized):
    """Scripts that grow for ever end at KvMemoryLimit (64 MB here), and the
    worker gives the memory back (not under a sanitizer, whose allocator
    keeps freed memory in quarantine rather than giving it back)."""
    for i in range(4):
        r = curl(server.url("/grow.kvs?i=%d" % i))
        check(r.status == 500 and b"grow.kvs:3: memory limit exceeded" in r.body,
              "a growing script ends at the limit: %r" % r)
    r = curl(server.url("/echo_id.kvs?id=66"))
    check(r.status == 200 and r.body.startswith(b"id=66;"), "the server answers after it: %r" % r)
    children = subprocess.run(["pgrep", "-P", str(server.pid())], capture_output=True, text=True).stdout.split()
    sizes = [status_megabytes(int(pid), "VmRSS") for pid in children]
    check(sanitized or (sizes and max(sizes) < 200), "the worker keeps little of what the scripts took: %r MB" % sizes)


def test_builtin_past_the_limit(server, sanitized):
    """A builtin asked for a text far past KvMemoryLimit (join of 400
    references to one 1 MB string: 400 MB) refuses before it builds it: no
    worker's peak comes near the text (it once built it whole, 530 MB, and
    failed only then). Run first, before other cases raise the peaks."""
    for i in range(3):
        r = curl(server.url("/join_flood.kvs?i=%d" % i))
        check(r.status == 500 and b"join_flood.kvs:6: memory limit exceeded" in r.body,
              "a join past the limit fails at the limit: %r" % r)
    children = subprocess.run(["pgrep", "-P", str(server.pid())], capture_output=True, text=True).stdout.split()
    peaks = [status_megabytes(int(pid), "VmHWM") for pid in children]
    check(sanitized or (peaks and max(peaks) < 300), "no worker built the text: peaks %r MB" % peaks)


def test_swapped_script(server):
    """The script's name swapped, again and again, between the page and a link
    to a script outside the document root: the outside script never runs."""
    page = server.path("htdocs", "race.kvs")
    public = server.path("public.kvs")
    secret = server.path("outside", "secret.kvs")
    os.makedirs(os.path.dirname(secret), exist_ok=True)
    with open(public, "w") as f:
        f.write('HTTP_ISA.send("PUBLIC");\n')
    with open(secret, "w") as f:
        f.write('HTTP_ISA.send("SECRET");\n')
    for p in (public, secret):
        os.chmod(p, 0o644)
    os.chmod(os.path.dirname(secret), 0o755)
    shutil.copy(public, page)
    os.chmod(page, 0o644)
    stop = threading.Event()

    def swap():
        tmp_link, tmp_file = page + ".link", page + ".file"
        while not stop.is_set():
            os.symlink(secret, tmp_link)
            os.rename(tmp_link, page)
            shutil.copy(public, tmp_file)
            os.chmod(tmp_file, 0o644)
            os.rename(tmp_file, page)

    swapper = threading.Thread(target=swap)
    swapper.start()
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda i: curl(server.url("/race.kvs?i=%d" % i)), range(400)))
    finally:
        stop.set()
        swapper.join()
    leaked = [r for r in results if b"SECRET" in r.body]
    served = [r for r in results if r.status == 200 and r.body == b"PUBLIC"]
    check(not leaked, "%d of 400 requests ran the script outside the root" % len(leaked))
    check(served, "the page itself is served between the swaps")


def suite_attacks(args):
    server = PrivateApache(args.module, args.kvlib, args.apache, scripts=SCRIPTS, preload=args.preload, threads=6,
                           extra_conf='KvTimeLimit 3\nKvMemoryLimit 64\n'
                                      '<Directory "{dir}/htdocs">\n    Options -FollowSymLinks\n</Directory>\n')
    server.make_world_readable()
    with server, tempfile.TemporaryDirectory() as work:
        test_builtin_past_the_limit(server, sanitized=bool(args.preload))
        test_flooding_and_runaways(server, work)
        test_memory_limit(server, sanitized=bool(args.preload))
        test_swapped_script(server)
        check(not server_faults(server), "no crash or sanitizer report: %s" % server_faults(server))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("suite", choices=["requests", "concurrency", "restart", "limits", "attacks"])
    parser.add_argument("--module", required=True)
    parser.add_argument("--kvlib", required=True)
    parser.add_argument("--apache", default="/usr/sbin/apache2")
    parser.add_argument("--preload", default=None, help="sanitizer runtime of a sanitizer build")
    parser.add_argument("--depplug", default=None, help="folder of depplug.so and the library it links")
    args = parser.parse_args()
    globals()["suite_" + args.suite](args)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
