--TEST--
PHP code that runs inside a call (output callbacks, __toString) can neither free nor reload the object in use
--EXTENSIONS--
kavla
--FILE--
<?php
$dir = __DIR__ . "/scripts";

// An output callback (run at each write) tries to reload and rerun the
// object whose script is writing: both are refused, and the run goes on.
$k = new_kavla();
kavla_load($k, "$dir/write_twice.kvs");
$inside = [];
ob_start(function ($chunk) use ($k, $dir, &$inside) {
    if ($chunk !== "" && !$inside) {
        $inside[] = kavla_load($k, "$dir/quiet.kvs");
        $inside[] = kavla_exec($k);
    }
    return $chunk;
}, 1);
$ran = kavla_exec($k);
ob_end_flush();
var_dump($ran, $inside);
ob_start();
kavla_error($k);
$text = ob_get_clean();
echo "message: $text\n";
// Still the same module, and it runs again once the run is over.
var_dump(kavla_exec($k));

// An output callback drops the last reference to the running object.
$w = new stdClass;
$w->_cPtr = new_kavla();
kavla_load($w, "$dir/write_twice.kvs");
ob_start(function ($chunk) use ($w) {
    $w->_cPtr = null;
    return $chunk;
}, 1);
$ran = kavla_exec($w);
ob_end_flush();
var_dump($ran, $w->_cPtr);

// The same while kavla_error prints.
$w->_cPtr = new_kavla();
kavla_set($w, "x", 1);
ob_start(function ($chunk) use ($w) {
    $w->_cPtr = null;
    return $chunk;
}, 1);
$printed = kavla_error($w);
ob_end_flush();
echo "\n";
var_dump($printed);

// A file name object whose __toString drops it before the load.
class DroppingName {
    function __construct(public object $wrapper, public string $path) {}
    function __toString(): string { $this->wrapper->_cPtr = null; return $this->path; }
}
$w->_cPtr = new_kavla();
var_dump(kavla_load($w, new DroppingName($w, "$dir/quiet.kvs")), $w->_cPtr);
echo "done\n";
?>
--EXPECT--
one
two
bool(true)
array(2) {
  [0]=>
  bool(false)
  [1]=>
  bool(false)
}
message: KV module is running!
one
two
bool(true)
one
two
bool(true)
NULL
KV module not loaded yet!
bool(true)
bool(true)
NULL
done
