--TEST--
memory_limit bounds what an object's script holds across its runs: what earlier runs keep leaves less room, and a run that fails on the limit leaves its arrays as it found them
--EXTENSIONS--
kavla
--INI--
memory_limit=2M
--FILE--
<?php
// Each run keeps 1.5 MB more: the second would hold 3 MB.
$k = new_kavla();
kavla_load($k, __DIR__ . "/scripts/keeps_more.kvs");
for ($run = 0; $run < 8; $run++) {
    kavla_set($k, "run", $run);
    if (!kavla_exec($k)) { kavla_error($k); echo "\n"; }
}
kavla_set($k, "run", 99);
var_dump(kavla_exec($k));

// Runs that fill an array until the limit each find it as the first left it.
ini_set("memory_limit", "4M");
$p = new_kavla();
kavla_load($p, __DIR__ . "/scripts/pushes_until_full.kvs");
for ($run = 0; $run <= 5; $run++) {
    kavla_set($p, "run", $run);
    var_dump(kavla_exec($p));
}
kavla_error($p);
echo "\n";
?>
--EXPECTF--
held 1
%skeeps_more.kvs:4: memory limit exceeded
%skeeps_more.kvs:4: memory limit exceeded
%skeeps_more.kvs:4: memory limit exceeded
%skeeps_more.kvs:4: memory limit exceeded
%skeeps_more.kvs:4: memory limit exceeded
%skeeps_more.kvs:4: memory limit exceeded
%skeeps_more.kvs:4: memory limit exceeded
held 1
bool(true)
bool(true)
start 0
bool(false)
start 0
bool(false)
start 0
bool(false)
start 0
bool(false)
start 0
bool(false)
%spushes_until_full.kvs:6: memory limit exceeded
