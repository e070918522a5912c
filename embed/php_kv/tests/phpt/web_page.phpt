--TEST--
A page served by PHP's web server runs a Kavla script over its request parameters
--EXTENSIONS--
kavla
--SKIPIF--
<?php if (!getenv("KAVLA_EXTENSION")) die("skip KAVLA_EXTENSION names the extension to load in child processes"); ?>
--FILE--
<?php
// A free loopback port for the server.
$probe = stream_socket_server("tcp://127.0.0.1:0");
$address = stream_socket_get_name($probe, false);
fclose($probe);

$server = proc_open(
    [PHP_BINARY, "-n", "-d", "extension=" . getenv("KAVLA_EXTENSION"), "-S", $address, "-t", __DIR__ . "/scripts"],
    [0 => ["pipe", "r"], 1 => ["file", "/dev/null", "w"], 2 => ["file", "/dev/null", "w"]], $pipes);
$url = "http://$address/page.php?site=" . urlencode("Tower 2 & C:\\data") . "&year=2024";
$body = false;
for ($try = 0; $try < 100 && $body === false; $try++) {
    usleep(100000);
    $body = @file_get_contents($url);
}
proc_terminate($server);
proc_close($server);
var_dump($body);
echo implode("\n", array_filter($http_response_header ?? [], fn($h) => stripos($h, "Content-Type:") === 0)), "\n";
?>
--EXPECT--
string(69) "count=2 (integer)
site=Tower 2 & C:\data (string)
year=2024 (string)
"
Content-type: text/plain;charset=UTF-8
