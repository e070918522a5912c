/*
 * Wraps Kavla objects in PHP resources and finds them again from PHP values. Registration stores
 * PHP's type id in kavlaTypeTable; creating and looking up resources use that id, so registration
 * has to come first. Each resource points to a small record of object and ownership flag, and the
 * destructor reads the flag to decide whether the object dies too.
 */
#include "php_kv_resource.h"

#include "kavla.h"

KavlaTypeTable kavlaTypeTable = {"_p_Kavla", 0};

// The fields are copied out before efree because the record is gone afterwards. Clearing ptr makes
// a repeated call return early. With owns 0 just the record is freed and the object lives on.
static void destroyKavlaResource(zend_resource* resource)
{
    KavlaRecord* record = static_cast<KavlaRecord*>(resource->ptr);
    if (!record)
        return;
    Kavla* object = record->object;
    const bool owns = record->owns != 0;
    efree(record);
    resource->ptr = nullptr;
    if (!owns)
        return;
    if (!object)
        zend_error(E_ERROR, "Kavla resource already free'd");
    else
        delete object;  // deletes its module too
}

void kavlaRegisterResourceType(int module_number)
{
    kavlaTypeTable.resource_type =
        zend_register_list_destructors_ex(destroyKavlaResource, nullptr, kavlaTypeTable.name, module_number);
}

zend_resource* kavlaNewResource(Kavla* object)
{
    KavlaRecord* record = static_cast<KavlaRecord*>(emalloc(sizeof(KavlaRecord)));
    record->object = object;
    record->owns = 1;
    return zend_register_resource(record, kavlaTypeTable.resource_type);
}

KavlaRecord* kavlaFetchRecord(zval* value)
{
    ZVAL_DEREF(value);
    return static_cast<KavlaRecord*>(
        zend_fetch_resource_ex(value, kavlaTypeTable.name, kavlaTypeTable.resource_type));
}

KavlaArgument kavlaFromArgument(zval* value, Kavla** object, zend_resource** resource)
{
    *object = nullptr;
    ZVAL_DEREF(value);
    if (Z_TYPE_P(value) == IS_OBJECT) {
        // A wrapper object carrying the resource in "_cPtr".
        HashTable* properties = Z_OBJ_HT_P(value)->get_properties(Z_OBJ_P(value));
        // The _ind lookup follows the indirect slots that hold declared properties, so a declared
        // "_cPtr" is found as well as a dynamic one.
        zval* pointer = properties ? zend_hash_str_find_ind(properties, "_cPtr", sizeof("_cPtr") - 1) : nullptr;
        if (!pointer)
            return KavlaArgument::WrongType;
        value = pointer;
        ZVAL_DEREF(value);
    }
    if (Z_TYPE_P(value) == IS_NULL)
        return KavlaArgument::Null;
    if (Z_TYPE_P(value) != IS_RESOURCE || Z_RES_TYPE_P(value) != kavlaTypeTable.resource_type)
        return KavlaArgument::WrongType;
    KavlaRecord* record = static_cast<KavlaRecord*>(Z_RES_VAL_P(value));
    if (!record || !record->object)
        return KavlaArgument::Null;
    *object = record->object;
    if (resource)
        *resource = Z_RES_P(value);
    return KavlaArgument::Found;
}

KavlaResourceHold::KavlaResourceHold(zend_resource* resource) : resource_(resource)
{
    if (resource_)
        GC_ADDREF(resource_);
}

KavlaResourceHold::~KavlaResourceHold()
{
    release();
}

// kavla_exec and kavla_error call this before kavlaResumeBailout(), whose jump would skip the
// destructor and leave the reference held.
void KavlaResourceHold::release()
{
    if (!resource_)
        return;
    // Frees the resource (and an owned object) when this was the last reference.
    zend_list_delete(resource_);
    // Turns the destructor's later call into a no-op, so the reference is not given back twice.
    resource_ = nullptr;
}
