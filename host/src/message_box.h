// kvw's modal message boxes: `wxmsg` and the script-failure box. Captioned
// "Kavla", with the toolkit's information or error art, an OK button, and the
// text scrolling inside a box that fits the screen however long it is.
#pragma once

class wxString;

enum class MessageIcon { information, error };

void showMessageBox(const wxString& text, MessageIcon icon);
