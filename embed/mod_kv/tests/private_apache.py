"""A private Apache HTTP Server for tests and benchmarks of mod_kv.

Everything lives in a fresh folder under /tmp that the server's user can
read: the generated configuration, copies of mod_kv.so and libkvlib.so (the
module finds the engine beside itself), the document root and the logs. The
server listens on a free loopback port only.
"""
import os
import shutil
import socket
import subprocess
import tempfile
import time

MODULES = "/usr/lib/apache2/modules"
HANDLER = "application/x-httpd-kv"


def free_loopback_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PrivateApache:
    def __init__(self, module, kvlib, apache="/usr/sbin/apache2", scripts=(),
                 extra_conf="", extra_modules=(), threads=8, limit_body=None, preload=None):
        self.apache = apache
        self.preload = preload
        self.threads = threads
        self.extra_conf = extra_conf
        self.extra_modules = list(extra_modules)
        self.limit_body = limit_body
        self.dir = tempfile.mkdtemp(prefix="mod_kv-", dir="/tmp")
        os.chmod(self.dir, 0o755)
        for sub in ("lib", "htdocs", "logs", "run"):
            os.makedirs(self.path(sub), mode=0o755)
        shutil.copy(module, self.path("lib", "mod_kv.so"))
        shutil.copy(kvlib, self.path("lib", os.path.basename(kvlib)))
        for script in scripts:
            shutil.copy(script, self.path("htdocs", os.path.basename(script)))
        self.make_world_readable()
        # Sanitizer reports of the server's children (which run as nobody).
        os.makedirs(self.path("sanitizer"))
        os.chmod(self.path("sanitizer"), 0o1777)
        self.port = None
        self.conf = self.path("httpd.conf")

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def make_world_readable(self):
        for root, dirs, files in os.walk(self.dir):
            if os.path.basename(root) == "sanitizer":
                continue
            for d in dirs:
                if d == "sanitizer":
                    continue
                os.chmod(os.path.join(root, d), 0o755)
            for f in files:
                os.chmod(os.path.join(root, f), 0o644)

    def write_conf(self):
        user = "User nobody\nGroup nogroup\n" if os.geteuid() == 0 else ""
        loads = [("mpm_event_module", "mod_mpm_event.so"), ("authz_core_module", "mod_authz_core.so"),
                 ("mime_module", "mod_mime.so"), ("alias_module", "mod_alias.so")]
        loads += self.extra_modules
        lines = ["LoadModule %s %s/%s" % (name, MODULES, so) for name, so in loads]
        lines.append("LoadModule kv_module %s" % self.path("lib", "mod_kv.so"))
        limit = "LimitRequestBody %d\n" % self.limit_body if self.limit_body is not None else ""
        text = """ServerRoot "{dir}"
ServerName 127.0.0.1
Listen 127.0.0.1:{port}
PidFile "{dir}/run/httpd.pid"
DefaultRuntimeDir "{dir}/run"
ErrorLog "{dir}/logs/error.log"
LogLevel warn
{loads}
{user}TypesConfig /dev/null
ServerLimit 1
StartServers 1
ThreadLimit {threads}
ThreadsPerChild {threads}
MaxRequestWorkers {threads}
MinSpareThreads 1
MaxSpareThreads {threads}
KeepAlive On
{limit}DocumentRoot "{dir}/htdocs"
<Directory "{dir}">
    Require all granted
</Directory>
<FilesMatch "\\.kvs$">
    SetHandler {handler}
</FilesMatch>
{extra}
""".format(dir=self.dir, port=self.port, loads="\n".join(lines), user=user, threads=self.threads,
           limit=limit, handler=HANDLER, extra=self.extra_conf.replace("{dir}", self.dir))
        with open(self.conf, "w") as f:
            f.write(text)
        os.chmod(self.conf, 0o644)

    def control(self, verb):
        env = dict(os.environ)
        if self.preload:
            # A module built with a sanitizer needs its runtime loaded first;
            # intercept_tls_get_addr=0 for the reason the sanitizer stage's
            # script gives (scripts/sanitizers/run-tests.sh).
            env["LD_PRELOAD"] = self.preload
            env["ASAN_OPTIONS"] = "detect_leaks=0:intercept_tls_get_addr=0:log_path=%s" % self.path("sanitizer", "asan")
            env["UBSAN_OPTIONS"] = "print_stacktrace=1:log_path=%s" % self.path("sanitizer", "ubsan")
            env["TSAN_OPTIONS"] = "log_path=%s" % self.path("sanitizer", "tsan")
        return subprocess.run([self.apache, "-f", self.conf, "-k", verb],
                              capture_output=True, text=True, env=env)

    def sanitizer_reports(self):
        reports = []
        for name in sorted(os.listdir(self.path("sanitizer"))):
            with open(self.path("sanitizer", name), errors="replace") as f:
                reports.append(f.read())
        return reports

    def error_log(self):
        try:
            with open(self.path("logs", "error.log"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def accepts(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def start(self):
        """Starts the server; a port taken in the meantime is replaced by another."""
        for attempt in range(5):
            self.port = free_loopback_port()
            self.write_conf()
            run = self.control("start")
            deadline = time.time() + 20
            while time.time() < deadline:
                if self.accepts():
                    return
                if "Address already in use" in self.error_log() + run.stderr:
                    break
                time.sleep(0.05)
            self.stop()
            if "Address already in use" not in self.error_log() + run.stderr:
                raise RuntimeError("apache2 did not start:\n%s%s%s" % (run.stdout, run.stderr, self.error_log()))
        raise RuntimeError("no free port for apache2")

    def pid(self):
        try:
            with open(self.path("run", "httpd.pid")) as f:
                return int(f.read().strip())
        except (FileNotFoundError, ValueError):
            return None

    def generations(self):
        return self.error_log().count("resuming normal operations")

    def graceful(self):
        """A graceful restart: the server unloads and reloads its modules."""
        before = self.generations()
        run = self.control("graceful")
        if run.returncode != 0:
            raise RuntimeError("graceful restart failed: " + run.stderr)
        deadline = time.time() + 20
        while time.time() < deadline and self.generations() <= before:
            time.sleep(0.05)
        if self.generations() <= before:
            raise RuntimeError("no restart seen in the error log:\n" + self.error_log())

    def stop(self):
        pid = self.pid()
        self.control("stop")
        deadline = time.time() + 20
        while pid and time.time() < deadline:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        if exc[0] is None:
            self.remove()
        else:
            print("server folder kept for inspection:", self.dir)
        return False


CRASH_SIGNS = ("Segmentation fault", "exit signal", "AH00052", "double free", "corrupted", "Aborted")


def crash_lines(log):
    return [line for line in log.splitlines() if any(sign in line for sign in CRASH_SIGNS)]


def server_faults(server):
    """Crash lines of error.log and every sanitizer report, as texts."""
    return crash_lines(server.error_log()) + server.sanitizer_reports()
