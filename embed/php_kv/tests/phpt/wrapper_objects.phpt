--TEST--
An object whose _cPtr holds (or refers to) a Kavla resource stands for it
--EXTENSIONS--
kavla
--FILE--
<?php
class KavlaWrapper {
    public $_cPtr;
    function __construct() { $this->_cPtr = new_kavla(); }
}
$w = new KavlaWrapper;
var_dump(kavla_load($w, __DIR__ . "/scripts/cgi_echo.kvs"));
var_dump(kavla_set($w, "through", "wrapper"));
var_dump(kavla_exec($w));

// A dynamic property holding a reference to the resource.
$k = new_kavla();
$o = new stdClass;
$o->_cPtr = &$k;
var_dump(kavla_set($o, "a", 1));
var_dump(kavla_error($o));
?>
--EXPECT--
bool(true)
bool(true)
through=wrapper (string)
bool(true)
bool(false)
KV module not loaded yet!bool(true)
