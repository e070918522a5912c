// Module entry, start-up and the bridges between PHP and the engine.
#include "php_kv.h"

#include "php_kv_arginfo.h"
#include "php_kv_resource.h"
#include "script_write.h"

ZEND_DECLARE_MODULE_GLOBALS(kavla)

static const char kTypeTableConstant[] = "swig_runtime_data_type_pointer";

static PHP_GINIT_FUNCTION(kavla)
{
    kavla_globals->error_msg = "Unknown error occurred";
    kavla_globals->error_code = E_ERROR;
    kavla_globals->output_bailout = false;
}

static PHP_MINIT_FUNCTION(kavla)
{
    // Publish the type table for other wrappers unless one already did.
    // A table published by another extension has a layout this one cannot
    // know, so it is never read.
    if (!zend_get_constant_str(kTypeTableConstant, sizeof(kTypeTableConstant) - 1)) {
        zend_register_long_constant(kTypeTableConstant, sizeof(kTypeTableConstant) - 1,
                                    static_cast<zend_long>(reinterpret_cast<uintptr_t>(&kavlaTypeTable)),
                                    CONST_PERSISTENT, module_number);
    }
    kavlaRegisterResourceType(module_number);
    return SUCCESS;
}

zend_module_entry kavla_module_entry = {
    STANDARD_MODULE_HEADER,
    "kavla",
    kavla_functions,
    PHP_MINIT(kavla),
    nullptr,  // no module shutdown
    nullptr,  // no request start
    nullptr,  // no request shutdown
    nullptr,  // no info
    PHP_KAVLA_VERSION,
    PHP_MODULE_GLOBALS(kavla),
    PHP_GINIT(kavla),
    nullptr,
    nullptr,
    STANDARD_MODULE_PROPERTIES_EX,
};

ZEND_GET_MODULE(kavla)

void kavlaFatal(const char* text)
{
    KAVLA_G(error_msg) = text;
    KAVLA_G(error_code) = E_ERROR;
    zend_error_noreturn(KAVLA_G(error_code), "%s", KAVLA_G(error_msg));
}

bool kavlaPhpOutput(const char* text, size_t length)
{
    // PHP ends the request by a bailout (a fatal error, the reader gone) or,
    // from an output callback, by an exception (a throw, or exit()): either
    // way the write failed and the script must stop at once.
    volatile bool bailedOut = false;
    zend_try {
        php_write(const_cast<char*>(text), length);
    } zend_catch {
        bailedOut = true;
    } zend_end_try();
    if (bailedOut)
        KAVLA_G(output_bailout) = true;
    return !bailedOut && !EG(exception);
}

void kavlaResumeBailout()
{
    if (KAVLA_G(output_bailout)) {
        KAVLA_G(output_bailout) = false;
        zend_bailout();
    }
}

extern "C" ScriptValue kavlaPhpWrite(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    return writeScriptOutput(ctx, argc, argv, kavlaPhpOutput);
}

void kavlaRegisterScriptFunctions()
{
    api_add_primitive("php_write", 0, kavlaPhpWrite);
}
