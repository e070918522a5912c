--TEST--
An output callback that throws or calls exit() stops the script at that write (PHP still shows the chunk)
--EXTENSIONS--
kavla
--FILE--
<?php
$dir = __DIR__ . "/scripts";
$mark = __DIR__ . "/mark.txt";
@unlink($mark);

$k = new_kavla();
kavla_load($k, "$dir/write_then_mark.kvs");
kavla_set($k, "mark", $mark);
ob_start(function ($chunk) {
    if ($chunk !== "") throw new RuntimeException("the reader went away");
    return $chunk;
}, 1);
try {
    $ran = kavla_exec($k);
    echo "no exception\n";
} catch (RuntimeException $e) {
    ob_end_clean();
    echo "caught: ", $e->getMessage(), "\n";
}
var_dump(file_exists($mark));

register_shutdown_function(function () use ($mark) {
    var_dump(file_exists($mark));
});
ob_start(function ($chunk) {
    if ($chunk !== "") exit();
    return $chunk;
}, 1);
kavla_exec($k);
ob_end_clean();
echo "not reached\n";
?>
--EXPECT--
first
caught: the reader went away
bool(false)
first
bool(false)
