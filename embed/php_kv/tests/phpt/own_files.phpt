--TEST--
A script never opens a file through the process's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N, ...): a page whose output goes to a file keeps every line
--EXTENSIONS--
kavla
--SKIPIF--
<?php if (!getenv("KAVLA_EXTENSION")) die("skip KAVLA_EXTENSION locates the extension for the page's own PHP"); ?>
--FILE--
<?php
// The page runs in a PHP of its own, as a shell would start it:
// php page.php < in.txt > out.txt 2> err.txt. No open_basedir: every one
// of those files is a regular file the page's user may write.
$dir = __DIR__ . "/scripts";
file_put_contents(__DIR__ . "/in.txt", "the page's input\n");
@unlink("$dir/stdout_link");
symlink("/dev/stdout", "$dir/stdout_link");
$files = [0 => ["file", __DIR__ . "/in.txt", "r"], 1 => ["file", __DIR__ . "/out.txt", "w"],
          2 => ["file", __DIR__ . "/err.txt", "w"]];
$page = proc_open([PHP_BINARY, "-n", "-d", "extension=" . getenv("KAVLA_EXTENSION"), "$dir/own_files_page.php"],
                  $files, $pipes);
echo "exit ", proc_close($page), "\n";
echo str_replace("\0", "\\0", file_get_contents(__DIR__ . "/out.txt"));
echo "error output: ", var_export(file_get_contents(__DIR__ . "/err.txt"), true), "\n";
echo "input: ", var_export(file_get_contents(__DIR__ . "/in.txt"), true), "\n";
@unlink("$dir/stdout_link");
?>
--EXPECT--
exit 0
first line of the page
write /dev/stdout: failed | writefile: cannot open '/dev/stdout' for writing: names a file a process holds open
write /dev/stderr: failed | writefile: cannot open '/dev/stderr' for writing: names a file a process holds open
write /dev/fd/1: failed | writefile: cannot open '/dev/fd/1' for writing: names a file a process holds open
write /proc/self/fd/1: failed | writefile: cannot open '/proc/self/fd/1' for writing: names a file a process holds open
write /proc/PID/fd/1: failed | writefile: cannot open '/proc/PID/fd/1' for writing: names a file a process holds open
write /proc/thread-self/fd/2: failed | writefile: cannot open '/proc/thread-self/fd/2' for writing: names a file a process holds open
write /dev/../dev/stdout: failed | writefile: cannot open '/dev/../dev/stdout' for writing: names a file a process holds open
write DIR/stdout_link: failed | writefile: cannot open 'DIR/stdout_link' for writing: names a file a process holds open
read /dev/stdin: failed | readfile: cannot open '/dev/stdin': names a file a process holds open
read /dev/fd/0: failed | readfile: cannot open '/dev/fd/0': names a file a process holds open
read /proc/self/fd/0: failed | readfile: cannot open '/proc/self/fd/0': names a file a process holds open
last line of the page
error output: ''
input: 'the page\'s input
'
