--TEST--
memory_limit: a builtin refuses before it builds a text far past the limit, and the process never holds it
--EXTENSIONS--
kavla
--INI--
memory_limit=2M
--FILE--
<?php
function peakMegabytes() {
    preg_match('/VmHWM:\s+(\d+) kB/', file_get_contents("/proc/self/status"), $m);
    return intdiv((int)$m[1], 1024);
}
$before = peakMegabytes();
$k = new_kavla();
kavla_load($k, __DIR__ . "/scripts/join_flood.kvs");
var_dump(kavla_exec($k));
kavla_error($k);
echo "\n";
// join once built all 400 MB first (530 MB at its peak) and then failed.
$grown = peakMegabytes() - $before;
echo $grown < 64 ? "peak grew little\n" : "peak grew by $grown MB\n";
?>
--EXPECTF--
bool(false)
%sjoin_flood.kvs:6: memory limit exceeded
peak grew little
