--TEST--
kavla_load honours open_basedir and refuses paths with NUL bytes
--EXTENSIONS--
kavla
--INI--
open_basedir={PWD}/scripts
--FILE--
<?php
$k = new_kavla();
var_dump(kavla_load($k, __DIR__ . "/scripts/quiet.kvs"));
var_dump(kavla_exec($k));

foreach (["/etc/hostname", __DIR__ . "/scripts/../outside.kvs"] as $path) {
    var_dump(kavla_load($k, $path));
    var_dump(kavla_error($k));
    echo "\n";
}
// The refused load dropped the module loaded before it.
var_dump(kavla_exec($k));
kavla_error($k);
echo "\n";

try {
    kavla_load($k, __DIR__ . "/scripts/quiet.kvs\0.txt");
} catch (ValueError $e) {
    echo $e->getMessage(), "\n";
}
?>
--EXPECTF--
bool(true)
bool(true)

Warning: kavla_load(): open_basedir restriction in effect. File(/etc/hostname) is not within the allowed path(s): (%sscripts) in %s on line %d
bool(false)
open_basedir restriction in effect!bool(true)


Warning: kavla_load(): open_basedir restriction in effect. File(%soutside.kvs) is not within the allowed path(s): (%sscripts) in %s on line %d
bool(false)
open_basedir restriction in effect!bool(true)

bool(false)
KV module not loaded yet!
kavla_load(): Argument #2 ($file) must not contain any null bytes
