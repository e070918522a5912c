--TEST--
The owns flag of a Kavla resource; other values are refused by the two resource functions
--EXTENSIONS--
kavla
--FILE--
<?php
// The wrapper type table is published once for the process.
var_dump(is_int(swig_runtime_data_type_pointer) && swig_runtime_data_type_pointer !== 0);

$k = new_kavla();
var_dump(swig_kavla_get_newobject($k));
var_dump(swig_kavla_alter_newobject($k, false));
var_dump(swig_kavla_get_newobject($k));
swig_kavla_alter_newobject($k, "yes");
var_dump(swig_kavla_get_newobject($k));
swig_kavla_alter_newobject($k, 0);
var_dump(swig_kavla_get_newobject($k));
swig_kavla_alter_newobject($k, 1);

$other = fopen("php://memory", "r");
foreach ([$other, 42, "text", null] as $value) {
    try {
        swig_kavla_get_newobject($value);
        echo "accepted\n";
    } catch (TypeError $e) {
        echo get_class($e), ": ", $e->getMessage(), "\n";
    }
}
try {
    swig_kavla_alter_newobject($other, 0);
} catch (TypeError $e) {
    echo $e->getMessage(), "\n";
}
// The refused call changed nothing of the real resource.
var_dump(swig_kavla_get_newobject($k));

// Objects die with their resources, loaded or not.
kavla_load($k, __DIR__ . "/scripts/quiet.kvs");
unset($k);
$many = [];
for ($i = 0; $i < 50; $i++) {
    $many[] = $r = new_kavla();
    kavla_load($r, __DIR__ . "/scripts/quiet.kvs");
}
$many = null;
echo "done\n";
?>
--EXPECT--
bool(true)
int(1)
NULL
int(0)
int(1)
int(0)
TypeError: swig_kavla_get_newobject(): supplied resource is not a valid _p_Kavla resource
TypeError: swig_kavla_get_newobject(): supplied argument is not a valid _p_Kavla resource
TypeError: swig_kavla_get_newobject(): supplied argument is not a valid _p_Kavla resource
TypeError: swig_kavla_get_newobject(): supplied argument is not a valid _p_Kavla resource
swig_kavla_alter_newobject(): supplied resource is not a valid _p_Kavla resource
int(1)
done
