// Script texts are UTF-8; the toolkit's strings are wide. Every crossing
// between the two goes through these two helpers, never the C locale.
#pragma once

#include <string>
#include <wx/string.h>

inline wxString wxFromScript(const char* text)
{
    return text ? wxString::FromUTF8(text) : wxString();
}

inline std::string scriptFromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}
