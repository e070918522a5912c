--TEST--
memory_limit: runs that fail on the limit while storing a key give back all they took, so an object run again and again keeps its room
--EXTENSIONS--
kavla
--INI--
memory_limit=3M
--FILE--
<?php
// The key being stored when the limit ended the run was once owned by
// nobody and stayed counted: 48 bytes less room with every failed run.
$k = new_kavla();
kavla_load($k, __DIR__ . "/scripts/key_flood.kvs");
function fits($k, $n) {
    kavla_set($k, "mode", "fits");
    kavla_set($k, "n", $n);
    ob_start();
    $ran = kavla_exec($k);
    ob_end_clean();
    return $ran;
}
kavla_set($k, "mode", "fill");
var_dump(kavla_exec($k));
kavla_error($k);
echo "\n";
// The largest buffer that fits after one failed run.
$lo = 0;
$hi = 3 << 20;
while ($hi - $lo > 1) {
    $mid = intdiv($lo + $hi, 2);
    if (fits($k, $mid)) $lo = $mid; else $hi = $mid;
}
var_dump($lo > (3 << 20) - 4096);
for ($run = 0; $run < 300; $run++) {
    kavla_set($k, "mode", "fill");
    if (kavla_exec($k)) echo "run $run did not fail\n";
}
var_dump(fits($k, $lo));
kavla_error($k);
echo "\n";
?>
--EXPECTF--
bool(false)
%skey_flood.kvs:5: memory limit exceeded
bool(true)
bool(true)
