<?php
// A page whose reader goes away while its script writes. Started by
// aborted_connection.phpt with the mark and log paths; waits for a line on
// standard input so that the reader has gone before the script writes.
[, $mark, $log] = $argv;
register_shutdown_function(function () use ($mark, $log) {
    // The run lock and the engine were left cleanly: a new run works.
    $k = new_kavla();
    kavla_load($k, __DIR__ . "/cgi_echo.kvs");
    kavla_set($k, "after", "abort");
    ob_start();
    $ran = kavla_exec($k);
    $out = ob_get_clean();
    file_put_contents($log, sprintf("aborted=%d script went on=%d new run=%s: %s",
        connection_aborted(), file_exists($mark), var_export($ran, true), $out), FILE_APPEND);
});
fgets(STDIN);
$k = new_kavla();
kavla_load($k, __DIR__ . "/write_then_mark.kvs");
kavla_set($k, "mark", $mark);
kavla_exec($k);
file_put_contents($log, "PHP went on after the abort\n", FILE_APPEND);
