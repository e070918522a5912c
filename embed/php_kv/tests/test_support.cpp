/*
 * Scripts' php_write calls go through the shared writeScriptOutput body into a string kept per
 * thread, which tests read back after running fixture or temporary scripts.
 */
#include "test_support.h"

#include "script_write.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

std::string scriptPath(const std::string& name)
{
    return std::string(PHP_KV_TEST_SCRIPTS) + "/" + name;
}

std::string& capturedOutput()
{
    thread_local std::string output;
    return output;
}

OutputSink appendTo(std::string& text)
{
    // Holds a reference, so the string must outlive the sink.
    return [&text](const char* bytes, std::size_t length) {
        text.append(bytes, length);
        return true;
    };
}

static ScriptValue capturingPhpWrite(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    return writeScriptOutput(ctx, argc, argv, appendTo(capturedOutput()));
}

void registerCapturingPhpWrite()
{
    api_add_primitive("php_write", 0, capturingPhpWrite);
}

std::string writeTemporaryScript(const std::string& fileName, const std::string& source)
{
    char folder[] = "/tmp/php_kv_test_XXXXXX";
    if (!mkdtemp(folder))
        throw std::runtime_error("mkdtemp failed");
    const std::string path = std::string(folder) + "/" + fileName;
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // path is returned.
    std::ofstream(path) << source;
    return path;
}
