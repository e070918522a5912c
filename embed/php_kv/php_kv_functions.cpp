// The PHP functions of the extension, in the order of its function table.
#include "php_kv.h"

#include "kavla.h"
#include "php_kv_resource.h"

#include <main/fopen_wrappers.h>
#include <sys/time.h>

#include <cstdint>
#include <cstring>

static const char kOpenBasedirRefused[] = "open_basedir restriction in effect!";

// Scripts see files as PHP code does: open_basedir applies to the script
// file the engine actually opened (not only to its name, which a swapped
// link could redirect), to plug-ins beside it, and to every readfile and
// writefile of the run. Quiet: a warning would run PHP's error handler in
// the middle of the engine.
// Per thread: a thread-safe PHP build may load scripts on several at once.
static thread_local bool basedirRefused = false;

static int kavlaOpenBasedir(void*, const char* path, int)
{
    if (php_check_open_basedir_ex(path, 0) == 0)
        return 0;
    basedirRefused = true;
    return -1;
}

// Installs the check on this thread while a script is parsed; the module
// keeps it for its runs.
struct KavlaConfinement {
    KavlaConfinement()
    {
        basedirRefused = false;
        api_set_path_check(kavlaOpenBasedir, nullptr);
    }
    ~KavlaConfinement() { api_set_path_check(nullptr, nullptr); }
};

// The engine's time limit for a run: what is left of PHP's own
// max_execution_time timer, less a margin so that the engine ends the
// script with its message before PHP's timer ends the request (and long
// before its hard timeout kills the process). No PHP limit, no limit.
static double kavlaTimeLimit()
{
    if (EG(timeout_seconds) <= 0)
        return 0.0;
    double left = static_cast<double>(EG(timeout_seconds));
    struct itimerval timer;
    if (getitimer(ITIMER_PROF, &timer) == 0 && (timer.it_value.tv_sec > 0 || timer.it_value.tv_usec > 0))
        left = static_cast<double>(timer.it_value.tv_sec) + timer.it_value.tv_usec / 1e6;
    // The engine reads its clock often enough to end within one step of its
    // limit, and PHP's timer counts processor time, which runs no faster
    // than the engine's wall clock; but one step of a script (a large string
    // built, a long search) can take a good part of a second on a loaded
    // machine, and PHP's timer, once it has fired, wins over the engine's
    // message. A quarter of the time left, at most half a second.
    const double margin = left > 2.0 ? 0.5 : left / 4;
    return left - margin;
}

// The engine's memory limit for a run: PHP's memory_limit, which the
// engine's own values (made outside PHP's heap) meet separately. No PHP
// limit, no limit.
static std::int64_t kavlaMemoryLimit()
{
    const zend_long limit = PG(memory_limit);
    return limit > 0 ? static_cast<std::int64_t>(limit) : 0;
}

// Fills args with exactly count arguments, or throws PHP's
// wrong-parameter-count error and returns false.
static bool takeArguments(zend_execute_data* execute_data, uint32_t count, zval* args)
{
    if (ZEND_NUM_ARGS() != count || zend_get_parameters_array_ex(count, args) != SUCCESS) {
        zend_wrong_param_count();
        return false;
    }
    return true;
}

// The Kavla object of argument 1 (and, if asked, its resource); a fatal
// error for anything else.
static Kavla* thisKavla(zval* argument, const char* typeError, zend_resource** resource = nullptr)
{
    Kavla* object = nullptr;
    switch (kavlaFromArgument(argument, &object, resource)) {
    case KavlaArgument::Found:
        return object;
    case KavlaArgument::Null:
        kavlaFatal("this pointer is NULL");
    case KavlaArgument::WrongType:
        break;
    }
    kavlaFatal(typeError);
}

ZEND_FUNCTION(new_kavla)
{
    if (!takeArguments(execute_data, 0, nullptr))
        RETURN_THROWS();
    Kavla* object = new Kavla();
    kavlaRegisterScriptFunctions();
    RETURN_RES(kavlaNewResource(object));
}

ZEND_FUNCTION(kavla_load)
{
    zval args[2];
    if (!takeArguments(execute_data, 2, args))
        RETURN_THROWS();
    zend_resource* resource = nullptr;
    Kavla* self = thisKavla(&args[0], "Type error in argument 1 of Kavla_load. Expected SWIGTYPE_p_Kavla", &resource);
    // A file name's __toString or an open_basedir warning's handler runs PHP code.
    KavlaResourceHold hold(resource);

    zval* fileArgument = &args[1];
    ZVAL_DEREF(fileArgument);
    if (Z_TYPE_P(fileArgument) == IS_NULL)
        RETURN_BOOL(self->load(nullptr));

    zend_string* file = zval_try_get_string(fileArgument);
    if (!file)
        RETURN_THROWS();
    if (std::strlen(ZSTR_VAL(file)) != ZSTR_LEN(file)) {
        zend_string_release(file);
        zend_argument_value_error(2, "must not contain any null bytes");
        RETURN_THROWS();
    }
    // The script file is opened by the engine, out of PHP's sight: apply
    // PHP's own restriction to its name first (with PHP's warning), then
    // to the file the engine opened.
    bool loaded = false;
    if (php_check_open_basedir(ZSTR_VAL(file)) != 0) {
        loaded = self->refuseLoad(kOpenBasedirRefused);
    } else {
        KavlaConfinement confinement;
        loaded = self->load(ZSTR_VAL(file));
        if (!loaded && basedirRefused)
            loaded = self->refuseLoad(kOpenBasedirRefused);
    }
    zend_string_release(file);
    RETURN_BOOL(loaded);
}

ZEND_FUNCTION(kavla_set)
{
    zval args[3];
    if (!takeArguments(execute_data, 3, args))
        RETURN_THROWS();
    Kavla* self = thisKavla(&args[0], "Type error in argument 1 of Kavla_set. Expected SWIGTYPE_p_Kavla");

    zval* name = &args[1];
    zval* value = &args[2];
    ZVAL_DEREF(name);
    ZVAL_DEREF(value);
    if (Z_TYPE_P(name) == IS_STRING) {
        switch (Z_TYPE_P(value)) {
        case IS_LONG:
            RETURN_BOOL(self->set(Z_STRVAL_P(name), static_cast<std::int64_t>(Z_LVAL_P(value))));
        case IS_DOUBLE:
            RETURN_BOOL(self->set(Z_STRVAL_P(name), static_cast<double>(Z_DVAL_P(value))));
        case IS_STRING:
            RETURN_BOOL(self->set(Z_STRVAL_P(name), static_cast<const char*>(Z_STRVAL_P(value))));
        default:
            break;
        }
    }
    kavlaFatal("No matching function for overloaded 'Kavla_set'");
}

ZEND_FUNCTION(kavla_exec)
{
    zval args[1];
    if (!takeArguments(execute_data, 1, args))
        RETURN_THROWS();
    zend_resource* resource = nullptr;
    Kavla* self = thisKavla(&args[0], "Type error in argument 1 of Kavla_exec. Expected SWIGTYPE_p_Kavla", &resource);
    KavlaResourceHold hold(resource);  // output callbacks run inside the run
    if (self->context) {
        api_set_time_limit(self->context, kavlaTimeLimit());
        api_set_memory_limit(self->context, kavlaMemoryLimit());
    }
    const bool succeeded = self->exec();
    hold.release();
    kavlaResumeBailout();
    RETURN_BOOL(succeeded);
}

ZEND_FUNCTION(kavla_error)
{
    zval args[1];
    if (!takeArguments(execute_data, 1, args))
        RETURN_THROWS();
    zend_resource* resource = nullptr;
    Kavla* self = thisKavla(&args[0], "Type error in argument 1 of Kavla_error. Expected SWIGTYPE_p_Kavla", &resource);
    KavlaResourceHold hold(resource);  // output callbacks run while printing
    const bool printed = self->error(kavlaPhpOutput);
    hold.release();
    kavlaResumeBailout();
    RETURN_BOOL(printed);
}

ZEND_FUNCTION(swig_kavla_alter_newobject)
{
    zval args[2];
    if (!takeArguments(execute_data, 2, args))
        RETURN_THROWS();
    KavlaRecord* record = kavlaFetchRecord(&args[0]);
    if (!record)
        RETURN_THROWS();
    record->owns = zend_is_true(&args[1]) ? 1 : 0;
    RETURN_NULL();
}

ZEND_FUNCTION(swig_kavla_get_newobject)
{
    zval args[1];
    if (!takeArguments(execute_data, 1, args))
        RETURN_THROWS();
    KavlaRecord* record = kavlaFetchRecord(&args[0]);
    if (!record)
        RETURN_THROWS();
    RETURN_LONG(record->owns);
}
