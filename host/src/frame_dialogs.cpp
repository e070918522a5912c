// The frame's standard dialogs: directory, file, color and font. Each is
// modal over the frame; any answer but OK gives null.
#include <string>
#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>

#include "font_codes.h"
#include "gui_handlers.h"
#include "my_frame.h"
#include "script_values.h"
#include "type_tags.h"
#include "utf8_text.h"

namespace {

myFrame* receiverFrame(EngineContext ctx, ScriptValue* argv)
{
    // The cast undoes what `wxframe` did when it wrapped a myFrame pointer under TagFrame, so the
    // tag asked for here must stay the same as the one used there.
    return static_cast<myFrame*>(api_get_user(ctx, argv[0], TagFrame));
}

// Callers pass their context for a string that is returned to the script, and null for one that is
// stored in an array.
ScriptValue textValue(EngineContext ctx, const wxString& text)
{
    return api_create_string(ctx, scriptFromWx(text).c_str());
}

}  // namespace

ScriptValue frame_directory(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    // The dialog lives on the stack and is gone when the function returns, so its answer is turned
    // into a script value before that.
    wxDirDialog dialog(frame, "Kavla", wxString(), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                       wxDefaultPosition, wxDefaultSize, "wxDirCtrl");
    if (argc >= 2)
        dialog.SetPath(wxFromScript(argumentText(ctx, argv, 1).c_str()));
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    return textValue(ctx, dialog.GetPath());
}

ScriptValue frame_file(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    // The argument count is tested first, so argv[1] is read only when the script passed it;
    // otherwise the toolkit gets an empty directory.
    const wxString directory = argc >= 2 ? wxFromScript(argumentText(ctx, argv, 1).c_str()) : wxString();
    const bool save = argc >= 3 && api_get_integer(ctx, argv[2]) != 0;
    // The two modes need different flags: the overwrite prompt belongs to saving only, and
    // multiple selection to opening only.
    wxFileDialog dialog(frame, "Kavla", directory, wxString(), "*.*",
                        save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_MULTIPLE,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    // Saving yields exactly one path. The opening mode allows several, which the toolkit hands out
    // through GetPaths, not GetPath.
    if (save)
        return textValue(ctx, dialog.GetPath());
    wxArrayString paths;
    dialog.GetPaths(paths);
    // One chosen file comes back as a plain string, not as an array of one. Scripts must therefore
    // expect both shapes: two files give an array with the keys "0" and "1".
    if (paths.size() == 1)
        return textValue(ctx, paths[0]);
    ScriptValue result = api_create_array(ctx, static_cast<int32_t>(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
        api_set_array_object(ctx, result, std::to_string(i).c_str(), textValue(nullptr, paths[i]));
    return result;
}

ScriptValue frame_color(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    wxColourData defaults;
    // The dialog starts from default data and keeps its own copy, so the answer is read from
    // GetColourData() and not from `defaults`.
    wxColourDialog dialog(frame, &defaults);
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    return colourValue(dialog.GetColourData().GetColour());
}

ScriptValue frame_font(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    wxFontData defaults;
    wxFontDialog dialog(frame, defaults);
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    // As with the color dialog, the choice is in the dialog's own data; `defaults` stays as it
    // was.
    const wxFont font = dialog.GetFontData().GetChosenFont();
    // Seven entries under the keys "0" to "6": encoding, family, face name, point size, style,
    // underline and weight. Scripts pick them by these keys, so the order is part of the
    // interface.
    ScriptValue result = api_create_array(ctx, 7);
    // "0" is the process-wide default encoding, which the window method
    // `font` takes back under "encoding".
    api_set_array_object(ctx, result, "0", api_create_integer(nullptr, wxFont::GetDefaultEncoding()));
    api_set_array_object(ctx, result, "1", api_create_integer(nullptr, font.GetFamily()));
    api_set_array_object(ctx, result, "2", textValue(nullptr, font.GetFaceName()));
    api_set_array_object(ctx, result, "3", api_create_integer(nullptr, font.GetPointSize()));
    api_set_array_object(ctx, result, "4", api_create_integer(nullptr, font.GetStyle()));
    api_set_array_object(ctx, result, "5", api_create_integer(nullptr, font.GetUnderlined() ? 1 : 0));
    // The weight is the one number that must be mapped back to a script code: 700 becomes 92,
    // while 500 still counts as normal and becomes 90.
    api_set_array_object(ctx, result, "6", api_create_integer(nullptr, weightToScript(font.GetWeight())));
    return result;
}
