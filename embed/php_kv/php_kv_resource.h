// Kavla objects travel in PHP as resources of type "_p_Kavla".
#ifndef PHP_KV_RESOURCE_H
#define PHP_KV_RESOURCE_H

#include "php_kv.h"

class Kavla;

// What a resource holds: the object and whether the resource owns it
// (then the object dies with the resource).
struct KavlaRecord {
    Kavla* object;
    int owns;
};

// The resource type, registered at module start. Kept in a small type table
// whose address other wrappers may find through the constant
// "swig_runtime_data_type_pointer".
struct KavlaTypeTable {
    const char* name;   // "_p_Kavla"
    int resource_type;  // PHP's id for the type, or 0 before module start
};
extern KavlaTypeTable kavlaTypeTable;

// Registers the resource type and its destructor (module start).
void kavlaRegisterResourceType(int module_number);

// A new resource owning object.
zend_resource* kavlaNewResource(Kavla* object);

// The record of a "_p_Kavla" resource; any other value throws a TypeError
// and gives null.
KavlaRecord* kavlaFetchRecord(zval* value);

// Argument 1 of kavla_load/set/exec/error: a "_p_Kavla" resource, an object
// whose property "_cPtr" holds (or refers to) one, or null.
enum class KavlaArgument { Found, Null, WrongType };
KavlaArgument kavlaFromArgument(zval* value, Kavla** object);

#endif
