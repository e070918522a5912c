// Script texts are UTF-8; the toolkit's strings are wide. Every crossing
// between the two goes through these two helpers, never the C locale.
#pragma once

#include <cstring>
#include <string>
#include <wx/string.h>

// Text that is not valid UTF-8 (a Latin-1 byte in a script, a message cut
// inside a character) comes out of the strict conversion empty, which would
// blank a whole title or error message. Here each byte that starts no valid
// sequence becomes U+FFFD and the rest of the text stays as it was.
inline wxString wxFromInvalidUtf8(const char* text)
{
    wxString result;
    const size_t size = std::strlen(text);
    for (size_t i = 0; i < size;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const wxString character =
            i + length <= size ? wxString::FromUTF8(text + i, length) : wxString();
        if (character.empty()) {
            result += wxUniChar(0xFFFD);
            ++i;
        } else {
            result += character;
            i += length;
        }
    }
    return result;
}

inline wxString wxFromScript(const char* text)
{
    if (!text || !*text)
        return wxString();
    const wxString strict = wxString::FromUTF8(text);
    return strict.empty() ? wxFromInvalidUtf8(text) : strict;
}

inline std::string scriptFromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}
