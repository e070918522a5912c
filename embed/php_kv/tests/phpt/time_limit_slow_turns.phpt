--TEST--
max_execution_time ends a script whose every loop turn is slow, with the engine's message
--EXTENSIONS--
kavla
--INI--
max_execution_time=1
--FILE--
<?php
register_shutdown_function(function () { echo "shutdown ran\n"; });
$k = new_kavla();
kavla_load($k, __DIR__ . "/scripts/slow_turns.kvs");
var_dump(kavla_exec($k));
kavla_error($k);
echo "\n";
?>
--EXPECTF--
bool(false)
%sslow_turns.kvs:%d: time limit exceeded
shutdown ran
