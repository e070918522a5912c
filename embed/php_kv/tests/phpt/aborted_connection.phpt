--TEST--
A reader going away while a script writes stops the script and ends the request as PHP would
--EXTENSIONS--
kavla
--SKIPIF--
<?php if (!getenv("KAVLA_EXTENSION")) die("skip KAVLA_EXTENSION names the extension to load in child processes"); ?>
--FILE--
<?php
$mark = sys_get_temp_dir() . "/php_kv_aborted_mark_" . getmypid();
$log = sys_get_temp_dir() . "/php_kv_aborted_log_" . getmypid();
@unlink($mark);
@unlink($log);
$page = proc_open(
    [PHP_BINARY, "-n", "-d", "extension=" . getenv("KAVLA_EXTENSION"), __DIR__ . "/scripts/aborted_page.php", $mark, $log],
    [0 => ["pipe", "r"], 1 => ["pipe", "w"], 2 => ["pipe", "w"]], $pipes);
fclose($pipes[1]);          // the reader goes away
fwrite($pipes[0], "go\n");
fclose($pipes[0]);
stream_get_contents($pipes[2]);
proc_close($page);
echo file_get_contents($log);
@unlink($mark);
@unlink($log);
?>
--EXPECT--
aborted=1 script went on=0 new run=true: after=abort (string)
