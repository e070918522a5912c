/*
 * Holds one parsed script module and its parameters, runs it, and keeps the last message for the
 * caller. The order is load, set, exec, then error for the text: loading drops the previous module
 * and its parameters, and set and exec fail while no module is loaded. Loading and running are
 * refused while a run of the same object is in progress, and exec must also enter the run lock.
 */
#include "kavla.h"

#include "run_lock.h"

#include <cstring>

Kavla::Kavla()
{
    runLock();  // created before the first run, once for the process
}

Kavla::~Kavla()
{
    unload();
}

void Kavla::unload()
{
    if (module)
        api_delete_module(module);
    module = nullptr;
    context = nullptr;
    parameters.clear();
}

void Kavla::setMessage(const char* text)
{
    // strncpy leaves the text unterminated when it fills the space, so the last byte is set by
    // hand.
    std::strncpy(message, text, kMessageSize - 1);
    message[kMessageSize - 1] = '\0';
}

bool Kavla::refusedWhileRunning()
{
    if (!running)
        return false;
    setMessage(kRunning);
    return true;
}

bool Kavla::load(const char* file)
{
    // Unloading during a run would delete the module that api_exec_module is still executing.
    if (refusedWhileRunning())
        return false;
    message[0] = '\0';
    unload();
    module = api_parse_file(file ? file : "", message);
    if (!module)
        return false;
    context = api_get_context(module);
    return true;
}

bool Kavla::refuseLoad(const char* reason)
{
    if (refusedWhileRunning())
        return false;
    unload();
    setMessage(reason);
    return false;
}

bool Kavla::loaded() const
{
    return module && context;
}

bool Kavla::store(const char* name, Value value)
{
    message[0] = '\0';
    if (!loaded()) {
        setMessage(kNotLoaded);
        return false;
    }
    const std::string key = name ? name : "";
    // A repeated name replaces the value in its place, so names stay unique and keep the order of
    // their first use.
    for (auto& entry : parameters) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return true;
        }
    }
    parameters.emplace_back(key, std::move(value));
    return true;
}

// A new array bound as PHP_CGI; values made with a null context because
// they are stored at once.
void Kavla::bindParameters()
{
    const std::size_t expected = parameters.size() < 32 ? 32 : parameters.size();
    ScriptValue array = api_create_array(nullptr, static_cast<int32_t>(expected));
    for (const auto& [name, value] : parameters) {
        ScriptValue item = nullptr;
        if (const auto* integer = std::get_if<std::int64_t>(&value))
            item = api_create_integer(nullptr, *integer);
        else if (const auto* real = std::get_if<double>(&value))
            item = api_create_real(nullptr, *real);
        else
            item = api_create_string(nullptr, std::get<std::string>(value).c_str());
        api_set_array_object(nullptr, array, name.c_str(), item);
    }
    api_set_object(context, "PHP_CGI", array);
}

bool Kavla::set(const char* name, std::int64_t value)
{
    return store(name, value);
}

bool Kavla::set(const char* name, double value)
{
    return store(name, value);
}

bool Kavla::set(const char* name, const char* value)
{
    return store(name, std::string(value ? value : ""));
}

bool Kavla::exec()
{
    if (refusedWhileRunning())
        return false;
    message[0] = '\0';
    if (!loaded()) {
        setMessage(kNotLoaded);
        return false;
    }
    RunLockEntry entry;
    if (!entry.entered()) {
        setMessage(kLockBusy);
        return false;
    }
    // The parameters are kept after a run, so a second exec binds a fresh array with the same
    // values.
    bindParameters();
    // Only a positive result is success; anything else left a message.
    running = true;
    const int rc = api_exec_module(module, message);
    running = false;
    return rc > 0;
}

bool Kavla::error(const OutputSink& out)
{
    if (message[0] == '\0')
        return false;
    // Starts at 1 because each step looks one byte back; an empty message has already returned.
    // C:\a becomes C//a: the backslash turns into a slash first, and then the colon before it does
    // too.
    for (std::size_t i = 1; message[i] != '\0'; ++i) {
        if (message[i] == '\\')
            message[i] = '/';
        if (message[i] == '/' && message[i - 1] == ':')
            message[i - 1] = '/';
    }
    out(message, std::strlen(message));
    return true;
}
