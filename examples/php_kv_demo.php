<?php
// A PHP page that hands its data to a Kavla script and shows what the
// script wrote. Run it from the repository root:
//   php -d extension=build/lib/php_kv.so examples/php_kv_demo.php
// or serve it:
//   php -d extension=$PWD/build/lib/php_kv.so -S 127.0.0.1:8080 -t examples
// and open http://127.0.0.1:8080/php_kv_demo.php
$readings = [12.5, 14.0, 15.25, 13.75, 11.5, 16.0];

$kavla = new_kavla();
if (!kavla_load($kavla, __DIR__ . "/php_kv_demo.kvs")) {
    kavla_error($kavla);
    exit(1);
}
kavla_set($kavla, "site", "Hyytiala tower, noon air temperature");
kavla_set($kavla, "n", count($readings));
foreach ($readings as $i => $t) {
    kavla_set($kavla, "t$i", $t);
}

ob_start();
$ran = kavla_exec($kavla);
$html = ob_get_clean();
if (!$ran) {
    echo "The script failed: ";
    kavla_error($kavla);
    echo "\n";
    exit(1);
}
echo "<!DOCTYPE html>\n<html><body>\n", $html, "</body></html>\n";
