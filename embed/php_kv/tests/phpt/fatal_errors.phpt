--TEST--
Unacceptable arguments end the request with the extension's fatal error texts
--EXTENSIONS--
kavla
--SKIPIF--
<?php if (!getenv("KAVLA_EXTENSION")) die("skip KAVLA_EXTENSION names the extension to load in child processes"); ?>
--FILE--
<?php
// Each case ends its PHP process, so each runs in a child of its own.
$type = fn($name) => "Type error in argument 1 of Kavla_$name. Expected SWIGTYPE_p_Kavla";
$overload = "No matching function for overloaded 'Kavla_set'";
$cases = [
    ['kavla_load(42, "x.kvs");', $type("load")],
    ['kavla_load("text", "x.kvs");', $type("load")],
    ['kavla_set(fopen("php://memory", "r"), "a", 1);', $type("set")],
    ['kavla_exec([new_kavla()]);', $type("exec")],
    ['kavla_error(new stdClass);', $type("error")],
    ['$o = new stdClass; $o->_cPtr = fopen("php://memory", "r"); kavla_exec($o);', $type("exec")],
    ['kavla_exec(null);', "this pointer is NULL"],
    ['$o = new stdClass; $o->_cPtr = null; kavla_error($o);', "this pointer is NULL"],
    ['kavla_set(new_kavla(), "a", [1, 2]);', $overload],
    ['kavla_set(new_kavla(), "a", true);', $overload],
    ['kavla_set(new_kavla(), "a", null);', $overload],
    ['kavla_set(new_kavla(), "a", new stdClass);', $overload],
    ['kavla_set(new_kavla(), 5, 1);', $overload],
    ['kavla_set(new_kavla(), null, "v");', $overload],
];
$php = PHP_BINARY . " -n -d display_errors=1 -d log_errors=0 -d extension=" . escapeshellarg(getenv("KAVLA_EXTENSION"));
foreach ($cases as [$code, $text]) {
    $output = [];
    exec("$php -r " . escapeshellarg($code . ' echo "survived\n";') . " 2>&1", $output, $status);
    $output = implode("\n", $output);
    $ok = $status === 255 && str_contains($output, "Fatal error: $text in ") && !str_contains($output, "survived");
    echo $ok ? "ok" : "FAILED (status $status): $output", "  $code\n";
}
?>
--EXPECT--
ok  kavla_load(42, "x.kvs");
ok  kavla_load("text", "x.kvs");
ok  kavla_set(fopen("php://memory", "r"), "a", 1);
ok  kavla_exec([new_kavla()]);
ok  kavla_error(new stdClass);
ok  $o = new stdClass; $o->_cPtr = fopen("php://memory", "r"); kavla_exec($o);
ok  kavla_exec(null);
ok  $o = new stdClass; $o->_cPtr = null; kavla_error($o);
ok  kavla_set(new_kavla(), "a", [1, 2]);
ok  kavla_set(new_kavla(), "a", true);
ok  kavla_set(new_kavla(), "a", null);
ok  kavla_set(new_kavla(), "a", new stdClass);
ok  kavla_set(new_kavla(), 5, 1);
ok  kavla_set(new_kavla(), null, "v");
