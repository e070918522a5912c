--TEST--
open_basedir applies to the files a script reads and writes, and to what a link inside the base directory leads to
--EXTENSIONS--
kavla
--INI--
open_basedir={PWD}/scripts
--FILE--
<?php
$dir = __DIR__ . "/scripts";
$outside = __DIR__ . "/outside.txt";
@unlink($outside);
@unlink("$dir/link.txt");
@unlink("$dir/inside.txt");
// PHP itself may not follow the link either; the test makes it without PHP's file functions.
$link = proc_open(["ln", "-s", "/etc/hostname", "$dir/link.txt"], [], $pipes);
proc_close($link);

$cases = [
    ["read" => "$dir/quiet.kvs", "write" => "$dir/inside.txt"],
    ["read" => "/etc/hostname"],
    ["read" => "$dir/link.txt"],
    ["read" => "$dir/../scripts/../outside.txt"],
    ["write" => $outside],
    ["write" => "$dir/link.txt"],
];
foreach ($cases as $case) {
    $k = new_kavla();
    kavla_load($k, "$dir/file_access.kvs");
    foreach ($case as $name => $value) kavla_set($k, $name, $value);
    ob_start();
    $ran = kavla_exec($k);
    $out = ob_get_clean();
    ob_start();
    kavla_error($k);
    $message = ob_get_clean();
    echo ($ran ? "ran" : "failed"), ": ", trim($out), " | ", str_replace([$dir, __DIR__], ["DIR", "HERE"], $message), "\n";
}
var_dump(file_get_contents("$dir/inside.txt"));
var_dump(@file_exists($outside));
@unlink("$dir/link.txt");
@unlink("$dir/inside.txt");
?>
--EXPECT--
ran: read 15 bytes
done | 
failed:  | DIR/file_access.kvs:2: readfile: access to '/etc/hostname' refused
failed:  | DIR/file_access.kvs:2: readfile: access to 'DIR/link.txt' refused
failed:  | DIR/file_access.kvs:2: readfile: access to 'DIR/../scripts/../outside.txt' refused
failed:  | DIR/file_access.kvs:3: writefile: access to 'HERE/outside.txt' refused
failed:  | DIR/file_access.kvs:3: writefile: access to 'DIR/link.txt' refused
string(19) "written by a script"
bool(false)
