--TEST--
Failed loads and runs return false and leave the engine's message for kavla_error
--EXTENSIONS--
kavla
--FILE--
<?php
function show($k, $label, $result) {
    echo "$label: ", var_export($result, true), "\n";
    ob_start();
    $printed = kavla_error($k);
    $text = ob_get_clean();
    echo "  error printed: ", var_export($printed, true), ", text: ", $text, "\n";
    return $text;
}
$dir = __DIR__ . "/scripts";
$k = new_kavla();

$text = show($k, "missing file", kavla_load($k, "$dir/no_such_script.kvs"));
var_dump(str_contains($text, "no_such_script.kvs"));

$text = show($k, "parse error", kavla_load($k, "$dir/syntax_error.kvs"));
var_dump(str_contains($text, "syntax_error.kvs:1"));

$text = show($k, "null file", kavla_load($k, null));
var_dump($text !== "");

// A file name that is not a string is taken as its text.
$text = show($k, "integer file", kavla_load($k, 42));
var_dump(str_contains($text, "42"));

kavla_load($k, "$dir/fails.kvs");
$text = show($k, "script error", kavla_exec($k));
var_dump(str_contains($text, "boom in script"));

foreach (["buffer_overrun", "no_arguments"] as $name) {
    kavla_load($k, "$dir/$name.kvs");
    $text = show($k, $name, kavla_exec($k));
    var_dump(str_contains($text, "php_write: missing or bad arguments"));
}

kavla_load($k, "$dir/quiet.kvs");
show($k, "quiet run", kavla_exec($k));
?>
--EXPECTF--
missing file: false
  error printed: true, text: %s
bool(true)
parse error: false
  error printed: true, text: %s
bool(true)
null file: false
  error printed: true, text: %s
bool(true)
integer file: false
  error printed: true, text: %s
bool(true)
before script error: false
  error printed: true, text: %s
bool(true)
buffer_overrun: false
  error printed: true, text: %s
bool(true)
no_arguments: false
  error printed: true, text: %s
bool(true)
quiet run: true
  error printed: false, text: 
