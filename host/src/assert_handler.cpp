/*
 * Once installed, turns each failed wxWidgets assertion into a line on stderr and returns to the
 * code that raised it.
 */
#include "assert_handler.h"

#include <cstdio>
#include <wx/debug.h>
#include <wx/string.h>

#include "utf8_text.h"

namespace {

void logAssertion(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message)
{
    // The converted strings are temporaries that last until fprintf returns, which keeps their
    // c_str() pointers valid.
    std::fprintf(stderr, "kvw: toolkit assertion \"%s\" failed in %s (%s:%d)%s%s\n",
                 scriptFromWx(condition).c_str(), scriptFromWx(function).c_str(),
                 scriptFromWx(file).c_str(), line, message.empty() ? "" : ": ",
                 scriptFromWx(message).c_str());
}

}  // namespace

void installNonBlockingAssertHandler()
{
    wxSetAssertHandler(logAssertion);
}
