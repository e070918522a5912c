// Argument information of the extension's PHP functions, written by hand.
// Arguments are untyped: every function checks its own argument types.
#ifndef PHP_KV_ARGINFO_H
#define PHP_KV_ARGINFO_H

#include "php_kv.h"

// Tells PHP the shape of each extension function and ties the names to their handlers. The last
// number of each opening macro is the count of required arguments, and the leading 0 of each
// argument means it is passed by value. The blocks come before the table because its entries refer
// to them, and the module entry hands that table to PHP.
ZEND_BEGIN_ARG_INFO_EX(arginfo_new_kavla, 0, 0, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_kavla_load, 0, 0, 2)
    ZEND_ARG_INFO(0, kavla)
    ZEND_ARG_INFO(0, file)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_kavla_set, 0, 0, 3)
    ZEND_ARG_INFO(0, kavla)
    ZEND_ARG_INFO(0, name)
    ZEND_ARG_INFO(0, value)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_kavla_exec, 0, 0, 1)
    ZEND_ARG_INFO(0, kavla)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_kavla_error, 0, 0, 1)
    ZEND_ARG_INFO(0, kavla)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_swig_kavla_alter_newobject, 0, 0, 2)
    ZEND_ARG_INFO(0, resource)
    ZEND_ARG_INFO(0, flag)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_swig_kavla_get_newobject, 0, 0, 1)
    ZEND_ARG_INFO(0, resource)
ZEND_END_ARG_INFO()

ZEND_FUNCTION(new_kavla);
ZEND_FUNCTION(kavla_load);
ZEND_FUNCTION(kavla_set);
ZEND_FUNCTION(kavla_exec);
ZEND_FUNCTION(kavla_error);
ZEND_FUNCTION(swig_kavla_alter_newobject);
ZEND_FUNCTION(swig_kavla_get_newobject);

// ZEND_FE_END is the empty entry at which PHP stops reading, so it has to stay last. Being static,
// the table is a separate copy in each source file that includes this header.
static const zend_function_entry kavla_functions[] = {
    ZEND_FE(new_kavla, arginfo_new_kavla)
    ZEND_FE(kavla_load, arginfo_kavla_load)
    ZEND_FE(kavla_set, arginfo_kavla_set)
    ZEND_FE(kavla_exec, arginfo_kavla_exec)
    ZEND_FE(kavla_error, arginfo_kavla_error)
    ZEND_FE(swig_kavla_alter_newobject, arginfo_swig_kavla_alter_newobject)
    ZEND_FE(swig_kavla_get_newobject, arginfo_swig_kavla_get_newobject)
    ZEND_FE_END
};

#endif
