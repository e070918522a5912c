--TEST--
Each kavla_load binds a new, empty PHP_CGI; a module runs again with later values
--EXTENSIONS--
kavla
--FILE--
<?php
$k = new_kavla();
kavla_load($k, __DIR__ . "/scripts/cgi_echo.kvs");
kavla_set($k, "lost", 1);
kavla_load($k, __DIR__ . "/scripts/cgi_echo.kvs");
kavla_set($k, "kept", 2);
var_dump(kavla_exec($k));
kavla_set($k, "added", 3.25);
var_dump(kavla_exec($k));

// Two objects keep their own scripts and values.
$a = new_kavla();
$b = new_kavla();
kavla_load($a, __DIR__ . "/scripts/cgi_echo.kvs");
kavla_load($b, __DIR__ . "/scripts/cgi_echo.kvs");
kavla_set($a, "who", "a");
kavla_set($b, "who", "b");
kavla_exec($b);
kavla_exec($a);
?>
--EXPECT--
kept=2 (integer)
bool(true)
kept=2 (integer)
added=3.25 (real)
bool(true)
who=b (string)
who=a (string)
