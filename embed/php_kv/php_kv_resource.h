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
// whose property "_cPtr" holds (or refers to) one, or null. When found,
// resource (if given) receives the resource that holds the object.
enum class KavlaArgument { Found, Null, WrongType };
KavlaArgument kavlaFromArgument(zval* value, Kavla** object, zend_resource** resource = nullptr);

// Keeps a resource (and so its object) alive while PHP code may run inside
// a call: an output callback or an error handler could otherwise drop the
// last reference (say, by clearing a wrapper's "_cPtr") and free the object
// under the call. release() gives the reference back; the destructor does
// so if release() was not called.
class KavlaResourceHold {
public:
    explicit KavlaResourceHold(zend_resource* resource);
    ~KavlaResourceHold();
    KavlaResourceHold(const KavlaResourceHold&) = delete;
    KavlaResourceHold& operator=(const KavlaResourceHold&) = delete;
    void release();

private:
    zend_resource* resource_;
};

#endif
