#!/usr/bin/python3
"""Plug-ins copied away from the build, as embed/mod_kv/README.md says.

The hosts (php_kv.so, mod_kv.so), libkvlib.so, every plug-in and every
helper library are copied into one fresh folder with kvrun; the build's
lib/ folder is then hidden under an empty tmpfs in a private mount
namespace (unshare -rm), so that only what the copies find beside
themselves ($ORIGIN) can load. A script that imports every plug-in must
then run under kvrun and under php_kv. A plug-in beside the script that
links a library of its own from its folder (RUNPATH $ORIGIN alone) must
load there too, under php_kv with and without open_basedir; so must one
that is a link beside the script to a folder holding it and its library,
under kvrun and php_kv alike.

usage: copied_plugins.py BUILD_BIN BUILD_LIB WORK [DEPPLUG_FOLDER]
Exit 77 (skipped) when the system allows no private mount namespace.
"""
import os
import shutil
import subprocess
import sys

HOSTS = {"php_kv.so", "mod_kv.so"}


def main():
    bin_dir, lib_dir, work = (os.path.abspath(p) for p in sys.argv[1:4])
    depplug = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    if os.path.exists(work):
        shutil.rmtree(work)
    folder = os.path.join(work, "kavla")
    site = os.path.join(work, "site")
    os.makedirs(folder)
    os.makedirs(site)
    plugins = []
    for name in sorted(os.listdir(lib_dir)):
        if not name.endswith(".so"):
            continue
        shutil.copy2(os.path.join(lib_dir, name), folder)
        if name not in HOSTS and not name.startswith("lib"):
            plugins.append(name[:-3])
    shutil.copy2(os.path.join(bin_dir, "kvrun"), folder)
    if not plugins:
        print("no plug-ins found in", lib_dir)
        return 1

    script = os.path.join(site, "imports.kvs")
    with open(script, "w") as f:
        for name in plugins:
            f.write("import %s;\n" % name)
        if depplug:
            f.write('import depplug;\nif (dp_answer() != 42) error("wrong answer");\n')
            for name in ("depplug.so", "libdephelper.so"):
                shutil.copy2(os.path.join(depplug, name), site)
        f.write('print("imported %d");\n' % len(plugins))
    want = "imported %d" % len(plugins)
    php_code = (
        '$k = new_kavla();'
        'if (!kavla_load($k, "%s") || !kavla_exec($k)) { kavla_error($k); exit(1); }' % script
    )
    php = ["php", "-n", "-d", "extension=" + os.path.join(folder, "php_kv.so")]

    def hidden(command):
        # The build's libraries are out of sight: an empty tmpfs over lib/.
        shell = 'mount -t tmpfs none "$1" && shift && exec "$@"'
        return ["unshare", "-rm", "sh", "-c", shell, "sh", lib_dir] + command

    probe = subprocess.run(hidden(["ls", lib_dir]), capture_output=True, text=True)
    if probe.returncode != 0:
        print("no private mount namespace here:", probe.stderr.strip())
        return 77
    if probe.stdout.strip():
        print("the build's lib/ is still visible:", probe.stdout)
        return 1

    runs = {
        "kvrun": hidden([os.path.join(folder, "kvrun"), script]),
        "php_kv": hidden(php + ["-r", php_code]),
        "php_kv, open_basedir": hidden(php + ["-d", "open_basedir=%s:%s" % (site, folder), "-r", php_code]),
    }
    if depplug:
        # depplug installed with its helper in a folder of its own, and a
        # link to it beside a script: every host loads it by the path the
        # link leads to, so its $ORIGIN is that folder.
        installed = os.path.join(folder, "depplug")
        linked = os.path.join(work, "linked")
        os.makedirs(installed)
        os.makedirs(linked)
        for name in ("depplug.so", "libdephelper.so"):
            shutil.copy2(os.path.join(depplug, name), installed)
        os.symlink(os.path.join(installed, "depplug.so"), os.path.join(linked, "depplug.so"))
        linked_script = os.path.join(linked, "linked.kvs")
        with open(linked_script, "w") as f:
            f.write('import depplug;\nif (dp_answer() != 42) error("wrong answer");\nprint("%s");\n' % want)
        linked_code = php_code.replace(script, linked_script)
        runs.update({
            "kvrun, linked plug-in": hidden([os.path.join(folder, "kvrun"), linked_script]),
            "php_kv, linked plug-in": hidden(php + ["-r", linked_code]),
            "php_kv, open_basedir, linked plug-in":
                hidden(php + ["-d", "open_basedir=%s:%s" % (linked, folder), "-r", linked_code]),
        })
    failed = False
    for host, command in runs.items():
        r = subprocess.run(command, capture_output=True, text=True, timeout=120, cwd=site)
        out = (r.stdout + r.stderr).strip()
        ok = r.returncode == 0 and want in r.stdout
        print("%s: %s (%s)" % (host, "ok" if ok else "FAILED", out[-600:]))
        failed |= not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
