--TEST--
max_execution_time ends a script that never ends, with the engine's message, before PHP ends the request
--EXTENSIONS--
kavla
--INI--
max_execution_time=1
--FILE--
<?php
$k = new_kavla();
kavla_load($k, __DIR__ . "/scripts/forever.kvs");
$ran = kavla_exec($k);
var_dump($ran);
kavla_error($k);
echo "\n";
// Without a limit nothing is imposed on a script that ends.
set_time_limit(0);
kavla_load($k, __DIR__ . "/scripts/quiet.kvs");
var_dump(kavla_exec($k));
?>
--EXPECTF--
bool(false)
%sforever.kvs:3: time limit exceeded
bool(true)
