--TEST--
memory_limit: a plug-in's callbacks that keep nothing never meet it, and empty buffers count what they take
--EXTENSIONS--
kavla
--INI--
memory_limit=2M
--FILE--
<?php
// Once failed at about 72,000 epochs: the values made for each report
// stayed until the training returned.
$k = new_kavla();
kavla_load($k, __DIR__ . "/scripts/training_counts.kvs");
var_dump(kavla_exec($k));
kavla_error($k);
echo "\n";
// 100,000 empty buffers once took 18 MB under a 4 MB limit.
ini_set("memory_limit", "4M");
$b = new_kavla();
kavla_load($b, __DIR__ . "/scripts/empty_buffers.kvs");
var_dump(kavla_exec($b));
kavla_error($b);
echo "\n";
?>
--EXPECTF--
epochs 100000
bool(true)

bool(false)
%sempty_buffers.kvs:3: memory limit exceeded
