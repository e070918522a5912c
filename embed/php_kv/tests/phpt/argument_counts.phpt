--TEST--
A wrong argument count throws PHP's wrong-parameter-count error
--EXTENSIONS--
kavla
--FILE--
<?php
$k = new_kavla();
$calls = [
    "new_kavla" => [1],
    "kavla_load" => [$k],
    "kavla_set" => [$k, "a"],
    "kavla_exec" => [$k, 1],
    "kavla_error" => [],
    "swig_kavla_alter_newobject" => [$k],
    "swig_kavla_get_newobject" => [$k, 0],
];
foreach ($calls as $function => $args) {
    try {
        $function(...$args);
        echo "$function: no error\n";
    } catch (ArgumentCountError $e) {
        echo $e->getMessage(), "\n";
    }
}
?>
--EXPECT--
Wrong parameter count for new_kavla()
Wrong parameter count for kavla_load()
Wrong parameter count for kavla_set()
Wrong parameter count for kavla_exec()
Wrong parameter count for kavla_error()
Wrong parameter count for swig_kavla_alter_newobject()
Wrong parameter count for swig_kavla_get_newobject()
