--TEST--
php_write goes through PHP's output layer: ob_start captures it
--EXTENSIONS--
kavla
--FILE--
<?php
$k = new_kavla();
kavla_load($k, __DIR__ . "/scripts/cgi_echo.kvs");
kavla_set($k, "greeting", "hello");

ob_start();
$ran = kavla_exec($k);
$captured = ob_get_clean();
var_dump($ran, $captured);

// An output callback sees the script's text like any other output.
ob_start(fn($chunk) => strtoupper($chunk));
kavla_exec($k);
ob_end_flush();

// Buffers written by byte count.
kavla_load($k, __DIR__ . "/scripts/buffer_write.kvs");
ob_start();
kavla_exec($k);
var_dump(ob_get_clean());
?>
--EXPECT--
bool(true)
string(24) "greeting=hello (string)
"
GREETING=HELLO (STRING)
string(6) "hi!hi
"
