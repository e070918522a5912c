// The PHP extension "kavla": PHP functions over Kavla script objects.
// Shared declarations of the extension's PHP-facing files.
#ifndef PHP_KV_H
#define PHP_KV_H

#include <php.h>

#define PHP_KAVLA_VERSION "0.1"

extern zend_module_entry kavla_module_entry;

// Per-request state (per thread on a thread-safe PHP): the text and level of
// the fatal error being raised, and whether PHP ended the request while a
// script was writing to its output (raised again once the engine is left).
ZEND_BEGIN_MODULE_GLOBALS(kavla)
    const char* error_msg;
    int error_code;
    bool output_bailout;
ZEND_END_MODULE_GLOBALS(kavla)

ZEND_EXTERN_MODULE_GLOBALS(kavla)
#define KAVLA_G(v) ZEND_MODULE_GLOBALS_ACCESSOR(kavla, v)

// Ends the request with a fatal error carrying text.
ZEND_NORETURN void kavlaFatal(const char* text);

// Writes text to PHP's output (through output buffering). When PHP ends the
// request while writing, remembers it and returns false instead of jumping
// over the engine's frames; kavlaResumeBailout() finishes the job later.
bool kavlaPhpOutput(const char* text, size_t length);
void kavlaResumeBailout();

// Registers the script function php_write with the engine.
void kavlaRegisterScriptFunctions();

#endif
