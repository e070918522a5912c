--TEST--
kavla_set and kavla_exec before kavla_load are refused with a message
--EXTENSIONS--
kavla
--FILE--
<?php
$k = new_kavla();
var_dump(get_resource_type($k));
var_dump(kavla_error($k));           // nothing yet
var_dump(kavla_set($k, "a", 1));
var_dump(kavla_error($k));
echo "\n";
var_dump(kavla_exec($k));
var_dump(kavla_error($k));
echo "\n";
// A failed load leaves the object unloaded too.
var_dump(kavla_load($k, __DIR__ . "/scripts/syntax_error.kvs"));
var_dump(kavla_set($k, "a", "text"));
var_dump(kavla_error($k));
?>
--EXPECT--
string(8) "_p_Kavla"
bool(false)
bool(false)
KV module not loaded yet!bool(true)

bool(false)
KV module not loaded yet!bool(true)

bool(false)
bool(false)
KV module not loaded yet!bool(true)
