// Helpers of the engine-backed tests: the fixture scripts, and a php_write
// that collects what scripts write (the extension sends it to PHP instead).
#ifndef PHP_KV_TEST_SUPPORT_H
#define PHP_KV_TEST_SUPPORT_H

#include "output_sink.h"

#include <string>

std::string scriptPath(const std::string& name);

// Registers php_write with the same body as the extension, writing into
// capturedOutput() of the running thread.
void registerCapturingPhpWrite();
std::string& capturedOutput();

// A sink appending to text.
OutputSink appendTo(std::string& text);

// Writes a script into a fresh temporary folder and returns its path.
std::string writeTemporaryScript(const std::string& fileName, const std::string& source);

#endif
