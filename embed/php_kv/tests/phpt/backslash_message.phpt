--TEST--
kavla_error prints backslashes of a message as "/" and a drive colon before them too
--EXTENSIONS--
kavla
--FILE--
<?php
// On Linux "C:\dir\file.kvs" is one file name; its parse error names it.
$dir = sys_get_temp_dir() . "/php_kv_backslash_" . getmypid();
@mkdir($dir);
chdir($dir);
file_put_contents('C:\dir\file.kvs', "var x = ;\n");
$k = new_kavla();
var_dump(kavla_load($k, 'C:\dir\file.kvs'));
ob_start();
var_dump(kavla_error($k));
$text = ob_get_clean();
echo $text, "\n";
var_dump(str_contains($text, 'C//dir/file.kvs:1'), str_contains($text, '\\'));
unlink('C:\dir\file.kvs');
chdir("/");
rmdir($dir);
?>
--EXPECTF--
bool(false)
%SC//dir/file.kvs:1%sbool(true)

bool(true)
bool(false)
