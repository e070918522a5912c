<?php
// A web page that hands its query parameters to a Kavla script as PHP_CGI
// and sends what the script writes. Served by web_page.phpt.
$k = new_kavla();
if (!kavla_load($k, __DIR__ . "/cgi_echo.kvs")) {
    kavla_error($k);
    exit;
}
kavla_set($k, "count", count($_GET));
foreach ($_GET as $name => $value) {
    kavla_set($k, (string)$name, (string)$value);
}
header("Content-Type: text/plain");
if (!kavla_exec($k)) {
    kavla_error($k);
}
