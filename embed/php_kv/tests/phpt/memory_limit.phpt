--TEST--
memory_limit bounds what a script's values hold: the run fails with the engine's message, and PHP goes on
--EXTENSIONS--
kavla
--INI--
memory_limit=32M
--FILE--
<?php
$k = new_kavla();
kavla_load($k, __DIR__ . "/scripts/grows.kvs");
var_dump(kavla_exec($k));
kavla_error($k);
echo "\n";
// A script that stays below the limit runs as before.
kavla_load($k, __DIR__ . "/scripts/quiet.kvs");
var_dump(kavla_exec($k));
echo "still here\n";
?>
--EXPECTF--
bool(false)
%sgrows.kvs:3: memory limit exceeded
bool(true)
still here
