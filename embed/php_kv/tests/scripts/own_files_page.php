<?php
// A page run as php own_files_page.php < in.txt > out.txt 2> err.txt:
// its input, output and error are regular files that the shell opened.
// Each case's script names one of them through the process's own
// descriptors; the page's output must stay whole. Run by own_files.phpt.
echo "first line of the page\n";
$dir = __DIR__;
$pid = getmypid();
$cases = [
    ["write", "/dev/stdout"],
    ["write", "/dev/stderr"],
    ["write", "/dev/fd/1"],
    ["write", "/proc/self/fd/1"],
    ["write", "/proc/$pid/fd/1"],
    ["write", "/proc/thread-self/fd/2"],
    ["write", "/dev/../dev/stdout"],
    ["write", "$dir/stdout_link"],
    ["read", "/dev/stdin"],
    ["read", "/dev/fd/0"],
    ["read", "/proc/self/fd/0"],
];
foreach ($cases as [$how, $path]) {
    $k = new_kavla();
    kavla_load($k, "$dir/file_access.kvs");
    kavla_set($k, $how, $path);
    ob_start();
    $ran = kavla_exec($k);
    kavla_error($k);
    $said = ob_get_clean();
    $said = preg_replace('/^.*file_access\.kvs:\d+: /m', '', $said);
    $clean = fn($text) => str_replace([$dir, "/$pid/"], ["DIR", "/PID/"], $text);
    echo "$how ", $clean($path), ": ", $ran ? "ran" : "failed", " | ", $clean(trim($said)), "\n";
}
echo "last line of the page\n";
