--TEST--
kavla_set values reach PHP_CGI with their types; 64-bit integers are kept whole
--EXTENSIONS--
kavla
--FILE--
<?php
$k = new_kavla();
var_dump(kavla_load($k, __DIR__ . "/scripts/cgi_echo.kvs"));
$cases = [
    ["above32", 2**32 + 5],
    ["minus", -1],
    ["max", PHP_INT_MAX],
    ["min", PHP_INT_MIN],
    ["half", 0.5],
    ["big_real", 1.5e300],
    ["word", "oak"],
    ["empty", ""],
    ["word", "elm"],        // set again: replaced in place
];
foreach ($cases as [$name, $value]) {
    if (!kavla_set($k, $name, $value)) echo "set $name failed\n";
}
var_dump(kavla_exec($k));
?>
--EXPECT--
bool(true)
above32=4294967301 (integer)
minus=-1 (integer)
max=9223372036854775807 (integer)
min=-9223372036854775808 (integer)
half=0.5 (real)
big_real=1.5e+300 (real)
word=elm (string)
empty= (string)
bool(true)
