// The nineteen methods of the generic window type (`TagWindow`).
#include <cstdint>
#include <string>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "font_codes.h"
#include "gui_handlers.h"
#include "image_handlers.h"
#include "option_string.h"
#include "script_values.h"
#include "type_tags.h"
#include "utf8_text.h"
#include "window_registry.h"

namespace {

// The largest width or height that window_size accepts.
constexpr int64_t maxWindowSide = 32767;

// Each method in this file resolves argument 0 through this before it reads its other arguments,
// and uses the result without a null test. The argument count must be checked before the call,
// since argv[0] is read here.
wxWindow* receiver(EngineContext ctx, ScriptValue* argv)
{
    return liveWindow(ctx, argv, 0, TagWindow);
}

// Each component keeps its low 8 bits (300 gives 44), fully opaque.
wxColour colourArguments(EngineContext ctx, ScriptValue* argv)
{
    auto component = [&](int index) {
        return static_cast<unsigned char>(api_get_integer(ctx, argv[index]) & 0xFF);
    };
    return wxColour(component(1), component(2), component(3));
}

// Draws an image onto the window's client area: stretched over all of it,
// or unscaled with its top-left corner at `at`.
void drawImage(wxWindow* window, const wxImage& image, const wxPoint* at)
{
    // A client DC paints straight onto the screen. Nothing here keeps the image, so the next
    // repaint of that area does not bring it back.
    wxClientDC target(window);
    // Copying a wxImage shares its pixels, and Scale returns a new image, so the caller's image
    // stays as it was.
    wxImage shown = image;
    wxPoint corner(0, 0);
    if (at) {
        corner = *at;
    } else {
        // A window that is not laid out yet can have an empty client area, and Scale needs both
        // sides to be positive.
        const wxSize area = window->GetClientSize();
        if (area.x <= 0 || area.y <= 0)
            return;  // nothing to draw on
        // Width and height are scaled separately, so the picture's proportions are not kept.
        shown = image.Scale(area.x, area.y, wxIMAGE_QUALITY_NORMAL);
    }
    const wxBitmap bitmap(shown);
    wxMemoryDC source;
    // The bitmap is selected for reading only, which is why it can be const. It is declared before
    // `source` and so outlives the DC that holds it.
    source.SelectObjectAsSource(bitmap);
    // The final false ignores a mask, so masked pixels are copied like the others.
    target.Blit(corner, bitmap.GetSize(), &source, wxPoint(0, 0), wxCOPY, false);
}

// Draws the image at the corner given as arguments `index` and `index`+1,
// or stretched over the window when the script gives none.
void drawImageAt(EngineContext ctx, int32_t argc, ScriptValue* argv, int index, wxWindow* window,
                 const wxImage& image)
{
    // Both coordinates must be present: with `index` = 2 a corner needs four arguments, and a lone
    // x is ignored and the image stretched.
    if (argc < index + 2) {
        drawImage(window, image, nullptr);
        return;
    }
    const wxPoint corner(integerArgument(ctx, argv, index), integerArgument(ctx, argv, index + 1));
    drawImage(window, image, &corner);
}

// A pixel plane: a script buffer that holds at least `count` bytes.
const unsigned char* planeArgument(EngineContext ctx, ScriptValue* argv, int index, uint64_t count)
{
    const int64_t bytes = api_get_length(argv[index]);
    const auto* data = static_cast<const unsigned char*>(api_get_ptr(ctx, argv[index]));
    // The sign is tested before the cast, because a negative length would turn into a huge
    // unsigned one and pass. A plane longer than `count` is accepted and its tail ignored. The
    // pointer still belongs to the script's buffer and must not be freed.
    if (!data || bytes <= 0 || count > static_cast<uint64_t>(bytes))
        api_runtime_error(ctx, "pixmap: a colour plane is shorter than rows x columns bytes");
    return data;
}

}  // namespace

ScriptValue window_enable(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    receiver(ctx, argv)->Enable(true);
    return nullptr;
}

ScriptValue window_disable(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    receiver(ctx, argv)->Enable(false);
    return nullptr;
}

ScriptValue window_bitmap(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    const wxString file = wxFromScript(argumentText(ctx, argv, 1).c_str());
    // LoadFile with wxBITMAP_TYPE_ANY tries the registered handlers, so they have to be in place
    // before it runs.
    registerAllImageHandlers();
    wxImage image;
    {
        wxLogNull quiet;  // a file that does not load answers 0, no pop-up
        if (!image.LoadFile(file, wxBITMAP_TYPE_ANY) || !image.IsOk())
            return api_create_integer(ctx, 0);
    }
    drawImageAt(ctx, argc, argv, 2, window, image);
    // The 1 says that the file was loaded; it is returned even when the client area was too small
    // to draw on.
    return api_create_integer(ctx, 1);
}

ScriptValue window_pixmap(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 6)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    const int64_t rows = api_get_integer(ctx, argv[4]);
    const int64_t columns = api_get_integer(ctx, argv[5]);
    uint64_t pixels = 0;
    // Negative sides must be refused before the casts, where -1 would become a huge number. The
    // builtin also stores the product: 480 rows of 640 columns set `pixels` to 307200, the number
    // of bytes each plane must then hold.
    if (rows <= 0 || columns <= 0 || rows > INT32_MAX || columns > INT32_MAX
        || __builtin_mul_overflow(static_cast<uint64_t>(rows), static_cast<uint64_t>(columns), &pixels)
        || pixels > (uint64_t(1) << 31))
        api_runtime_error(ctx, "pixmap: rows and columns must be positive and fit an image");
    const unsigned char* planes[3];
    // Arguments 1 to 3 are the red, green and blue planes. All are checked against `pixels` before
    // the image is allocated, and the copy loop relies on that for its bounds.
    for (int plane = 0; plane < 3; ++plane)
        planes[plane] = planeArgument(ctx, argv, 1 + plane, pixels);

    // wxImage takes the width first, hence columns before rows. The false skips clearing the
    // pixels, which is fine only because the loop below writes every byte.
    wxImage image(static_cast<int>(columns), static_cast<int>(rows), false);
    unsigned char* rgb = image.GetData();
    // Weaves the three planes into wxImage's RGB triples: pixel 2 takes byte 2 of each plane and
    // fills bytes 6, 7 and 8. Planes run row by row from the top, so row r, column c is at r *
    // columns + c.
    for (uint64_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = planes[0][i];
        rgb[3 * i + 1] = planes[1][i];
        rgb[3 * i + 2] = planes[2][i];
    }
    // The optional corner is in arguments 6 and 7, so it takes eight arguments to place the image
    // unscaled.
    drawImageAt(ctx, argc, argv, 6, window, image);
    return api_create_integer(ctx, 1);
}

// bgcolor and fgcolor: read with the receiver alone, set with three
// components; two or three arguments are refused.
static ScriptValue colourMethod(EngineContext ctx, int32_t argc, ScriptValue* argv,
                                wxColour (wxWindow::*get)() const, bool (wxWindow::*set)(const wxColour&))
{
    // The setter reads argv[1] to argv[3], so it needs at least four arguments, the receiver
    // included.
    if (argc < 1 || argc == 2 || argc == 3)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    if (argc == 1)
        return colourValue((window->*get)());
    (window->*set)(colourArguments(ctx, argv));
    // Setting a colour does not promise a repaint, so one is requested here.
    window->Refresh();
    return nullptr;
}

ScriptValue window_bgcolor(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    return colourMethod(ctx, argc, argv, &wxWindow::GetBackgroundColour, &wxWindow::SetBackgroundColour);
}

ScriptValue window_fgcolor(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    return colourMethod(ctx, argc, argv, &wxWindow::GetForegroundColour, &wxWindow::SetForegroundColour);
}

ScriptValue window_close(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    // The true forces the close: a close handler is told that it cannot veto.
    receiver(ctx, argv)->Close(true);
    return nullptr;
}

ScriptValue window_cursor(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    const std::string name = argumentText(ctx, argv, 1);
    // Names are compared exactly, case included, so "Hand" is not found here and is tried as a
    // file name.
    static const struct {
        const char* name;
        wxStockCursor cursor;
    } stock[] = {{"arrow", wxCURSOR_ARROW}, {"qarrow", wxCURSOR_QUESTION_ARROW},
                 {"hand", wxCURSOR_HAND},   {"ibeam", wxCURSOR_IBEAM},
                 {"noentry", wxCURSOR_NO_ENTRY}, {"wait", wxCURSOR_WAIT}};
    for (const auto& entry : stock)
        if (name == entry.name) {
            window->SetCursor(wxCursor(entry.cursor));
            return nullptr;
        }
    // Any other text is an image file, read by the handlers registered so far.
    wxImage image;
    {
        wxLogNull quiet;
        image.LoadFile(wxFromScript(name.c_str()), wxBITMAP_TYPE_ANY);
    }
    // A file that does not load is no error: the null cursor puts the window back to its default
    // cursor.
    window->SetCursor(image.IsOk() ? wxCursor(image) : wxNullCursor);
    return nullptr;
}

ScriptValue window_font(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    // A plain number changes only the size and keeps the window's face, style and weight. Anything
    // else is read as an array describing a whole new font.
    if (api_is_number(argv[1])) {
        // GetFont returns a copy, so the new size takes effect only through SetFont below. A size
        // outside 1 to maxFontPoints is skipped and the same font is set again.
        wxFont font = window->GetFont();
        const int64_t points = api_get_integer(ctx, argv[1]);
        if (points > 0 && points <= maxFontPoints)  // the toolkit refuses a size of 0 or less
            font.SetPointSize(static_cast<int>(points));
        window->SetFont(font);
        return nullptr;
    }
    ScriptValue description = argv[1];
    auto entry = [&](const char* key) { return api_get_array_object(ctx, description, key); };
    auto integer = [&](const char* key) { return api_get_integer(ctx, entry(key)); };
    // This changes the default encoding for the whole program, not just this window, and comes
    // before the font is built so that the new default is already in place. Zero leaves it alone.
    if (const int64_t encoding = integer("encoding"))
        wxFont::SetDefaultEncoding(static_cast<wxFontEncoding>(encoding));
    // A key that is absent leaves the default font's own setting.
    wxFont font{wxFontInfo()};
    // The presence test keeps an absent key from being read as a number and overwriting the
    // default. A family out of range is ignored, not refused, and the style under "4" is treated
    // the same way.
    if (entry("1")) {
        const int64_t family = integer("1");
        if (family >= wxFONTFAMILY_DEFAULT && family < wxFONTFAMILY_MAX)
            font.SetFamily(static_cast<wxFontFamily>(family));
    }
    if (entry("2"))
        font.SetFaceName(wxFromScript(scriptText(ctx, entry("2")).c_str()));
    // Zero, negative and oversized values leave the default size, as in the numeric form above.
    if (entry("3") && integer("3") > 0 && integer("3") <= maxFontPoints)
        font.SetPointSize(static_cast<int>(integer("3")));
    if (entry("4")) {
        const int64_t style = integer("4");
        if (style >= wxFONTSTYLE_NORMAL && style < wxFONTSTYLE_MAX)
            font.SetStyle(static_cast<wxFontStyle>(style));
    }
    if (entry("5"))
        font.SetUnderlined(integer("5") != 0);
    // The script's weight number is not the toolkit's own, so it goes through weightFromScript and
    // is not cast like family and style.
    if (entry("6"))
        font.SetWeight(weightFromScript(static_cast<long>(integer("6"))));
    window->SetFont(font);
    return nullptr;
}

ScriptValue window_focus(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    receiver(ctx, argv)->SetFocus();
    return nullptr;
}

ScriptValue window_get(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    wxString text;
    // What comes back depends on the control's real class, not on its tag. Sliders and check boxes
    // answer at once with an integer; the others fill `text`, which is returned as a string at the
    // end.
    if (auto* slider = wxDynamicCast(window, wxSlider))
        return api_create_integer(ctx, slider->GetValue());
    if (auto* check = wxDynamicCast(window, wxCheckBox))
        return api_create_integer(ctx, check->GetValue() ? 1 : 0);
    // For a radio box the answer is the label of the chosen button, not its position.
    if (auto* radio = wxDynamicCast(window, wxRadioBox))
        text = radio->GetStringSelection();
    else if (auto* combo = wxDynamicCast(window, wxComboBox))
        text = combo->GetValue();
    else if (auto* box = wxDynamicCast(window, wxTextCtrl))
        text = box->GetValue();  // a text box's label is always empty
    else
        text = window->GetLabel();
    return api_create_string(ctx, scriptFromWx(text).c_str());
}

ScriptValue window_set(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    // On a slider from 0 to 100, a value of 250 sets 100 and -5 sets 0.
    if (auto* slider = wxDynamicCast(window, wxSlider)) {
        // Clamped into the range as creation clamps the first value.
        slider->SetValue(integerArgumentWithin(ctx, argv, 1, slider->GetMin(), slider->GetMax()));
    } else if (auto* check = wxDynamicCast(window, wxCheckBox)) {
        // Any non-zero number ticks the box.
        check->SetValue(api_get_integer(ctx, argv[1]) != 0);
    } else if (auto* combo = wxDynamicCast(window, wxComboBox)) {
        // For a combo box argument 1 is an array holding the complete new list, not a text to
        // show. It is read in full before the old items are removed.
        const wxArrayString items = comboItems(ctx, argv[1]);
        // Without a third argument the first item is selected. With three items, a position of 5
        // leaves none selected.
        replaceComboItems(combo, items, argc >= 3 ? api_get_integer(ctx, argv[2]) : 0);
    } else {
        // ChangeValue, unlike SetValue, sends no text event, so a text set by the script does not
        // come back to it as if the user had typed.
        const wxString text = wxFromScript(argumentText(ctx, argv, 1).c_str());
        if (auto* box = wxDynamicCast(window, wxTextCtrl))
            box->ChangeValue(text);  // a text box ignores SetLabel
        else
            window->SetLabel(text);
    }
    return nullptr;
}

ScriptValue window_hwnd(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    return nativeHandleValue(ctx, receiver(ctx, argv));
}

ScriptValue window_id(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    return api_create_integer(ctx, receiver(ctx, argv)->GetId());
}

ScriptValue window_style(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    const std::string text = argumentText(ctx, argv, 1);
    const uint32_t named = parseOptionString(ctx, text.c_str(), windowStyleOptions);
    // This is an equality test, not a bit test: the parent's colours are copied only when
    // transparency is the sole style named. They are copied once, so a later change of the
    // parent's colours is not followed.
    if (named == wxTRANSPARENT_WINDOW) {
        if (wxWindow* parent = window->GetParent()) {
            window->SetBackgroundColour(parent->GetBackgroundColour());
            window->SetForegroundColour(parent->GetForegroundColour());
        }
    }
    // Only the bits the table can name are replaced: the others carry what
    // the window is (a multi-line text box cleared of its bit would become a
    // single-line box and lose its text).
    const long kept = window->GetWindowStyleFlag() & ~static_cast<long>(windowStyleMask());
    // The text gives the complete set of nameable styles: one that the window had and the text
    // leaves out is switched off, not kept.
    window->SetWindowStyleFlag(kept | static_cast<long>(named));
    window->Refresh();
    return nullptr;
}

ScriptValue window_refresh(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    window->Refresh(true);
    // Refresh only marks the window as needing paint. Update paints it now, so the change shows
    // even while a script keeps the event loop waiting.
    window->Update();
    return nullptr;
}

ScriptValue window_position(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    // One argument reads and three set; a lone x without y is refused.
    if (argc < 1 || argc == 2)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    if (argc == 1) {
        const wxPoint at = window->GetPosition();
        return integerPair(nullptr, at.x, at.y);
    }
    window->Move(integerArgument(ctx, argv, 1), integerArgument(ctx, argv, 2));
    return nullptr;
}

ScriptValue window_wrap(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    // Only static text can wrap, and other windows are left alone without an error. A negative
    // width turns wrapping off.
    if (auto* label = wxDynamicCast(window, wxStaticText))
        label->Wrap(integerArgument(ctx, argv, 1));
    return nullptr;
}

ScriptValue window_size(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1 || argc == 2)
        api_input_error(ctx);
    wxWindow* window = receiver(ctx, argv);
    if (argc == 1) {
        // The size read is the client area, while for windows other than frames the size set below
        // includes the borders. A size read back can therefore be smaller than the one set.
        const wxSize client = window->GetClientSize();
        return integerPair(nullptr, client.x, client.y);
    }
    // Kept in 64 bits until the range check is done: cast to int first, 4294967396 would become
    // 100 and pass.
    const int64_t width = api_get_integer(ctx, argv[1]), height = api_get_integer(ctx, argv[2]);
    // GTK refuses (with a critical) a negative size, and X windows end at
    // 32767 pixels.
    if (width < 0 || height < 0 || width > maxWindowSide || height > maxWindowSide)
        api_runtime_error(ctx, "a window's width and height lie within 0 and 32767");
    wxSize size(static_cast<int>(width), static_cast<int>(height));
    // For a frame the script's size means the client area, so the title bar, borders and menu bar
    // come on top of it.
    if (wxDynamicCast(window, wxFrame)) {
        window->SetClientSize(size);
        return nullptr;
    }
    // A window that needs room for its scroll bars keeps it.
    size.IncTo(window->GetMinSize());
    // IncTo raised each side on its own: with a minimum of 64 x 64, a request for 200 x 10 becomes
    // 200 x 64. A window without a minimum reports -1 for both sides and gets the size as asked.
    window->SetSize(size);
    return nullptr;
}
