// The window methods that make controls: panel, button, checkbox, combobox,
// radiobox, slider, statictext and textbox.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "gui_handlers.h"
#include "my_static_text.h"
#include "option_string.h"
#include "script_values.h"
#include "slider_styles.h"
#include "type_tags.h"
#include "utf8_text.h"
#include "window_registry.h"

namespace {

wxWindow* parentWindow(EngineContext ctx, ScriptValue* argv)
{
    return liveParentWindow(ctx, argv, 0);
}

wxString textArgument(EngineContext ctx, ScriptValue* argv, int index)
{
    return wxFromScript(argumentText(ctx, argv, index).c_str());
}

constexpr long maxSliderTicks = 1000;

// The toolkit steps its ticks and page size in int arithmetic
// (minimum + step, maximum - minimum + 9), which overflows for ranges that
// reach near the ends of int, and then never returns.
constexpr int64_t sliderLimit = 1000000000;

// Slider styles by orientation word, in the script's codes.
uint32_t sliderOrientation(const std::string& word)
{
    if (word == "left")
        return 0x1070;
    if (word == "right")
        return 0x1130;
    if (word == "top")
        return 0xB0;
    return 0x230;
}

}  // namespace

ScriptValue window_panel(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* parent = parentWindow(ctx, argv);
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    if (argc >= 2)
        panel->SetAutoLayout(api_get_integer(ctx, argv[1]) != 0);
    return wrapWindow(ctx, panel, TagWindow);
}

ScriptValue window_button(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* parent = parentWindow(ctx, argv);
    auto* button = new wxButton(parent, wxID_ANY, textArgument(ctx, argv, 1), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "button");
    return wrapWindow(ctx, button, TagWindow);
}

ScriptValue window_checkbox(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxWindow* parent = parentWindow(ctx, argv);
    auto* check = new wxCheckBox(parent, wxID_ANY, textArgument(ctx, argv, 1), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "check");
    check->SetValue(api_get_integer(ctx, argv[2]) != 0);
    return wrapWindow(ctx, check, TagWindow);
}

ScriptValue window_combobox(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* parent = parentWindow(ctx, argv);
    const wxArrayString items = comboItems(ctx, argv[1]);
    const int64_t selected = argc >= 3 ? api_get_integer(ctx, argv[2]) : 0;
    auto* combo = new wxComboBox(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                 nullptr, 0, wxDefaultValidator, "comboBox");
    replaceComboItems(combo, items, selected);
    return wrapWindow(ctx, combo, TagWindow);
}

ScriptValue window_radiobox(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 5)
        api_input_error(ctx);
    wxWindow* parent = parentWindow(ctx, argv);
    const std::string orientation = argumentText(ctx, argv, 2);
    const bool rows = !orientation.empty() && (orientation[0] == 'R' || orientation[0] == 'r');
    wxArrayString items;
    for (int i = 3; i < argc; ++i)
        items.Add(textArgument(ctx, argv, i));
    auto* radio = new wxRadioBox(parent, wxID_ANY, textArgument(ctx, argv, 1), wxDefaultPosition,
                                 wxDefaultSize, items, 0,
                                 rows ? wxRA_SPECIFY_ROWS : wxRA_SPECIFY_COLS, wxDefaultValidator,
                                 "radioBox");
    return wrapWindow(ctx, radio, TagWindow);
}

ScriptValue window_slider(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 5)
        api_input_error(ctx);
    wxWindow* parent = parentWindow(ctx, argv);
    const uint32_t style = sliderOrientation(argumentText(ctx, argv, 1));
    const int64_t minimum = api_get_integer(ctx, argv[2]);
    const int64_t maximum = api_get_integer(ctx, argv[3]);
    if (minimum < -sliderLimit || maximum > sliderLimit)
        api_runtime_error(ctx, "a slider's range lies within -1000000000 and 1000000000");
    if (minimum > maximum)
        api_runtime_error(ctx, "a slider's minimum is above its maximum");
    const int64_t value = std::clamp(api_get_integer(ctx, argv[4]), minimum, maximum);
    const int64_t range = maximum - minimum;
    int64_t step = argc >= 6 ? api_get_integer(ctx, argv[5]) : range / 10;
    auto* slider = new wxSlider(parent, wxID_ANY, static_cast<int>(value), static_cast<int>(minimum),
                                static_cast<int>(maximum), wxDefaultPosition, wxDefaultSize,
                                sliderStyleFromScript(style), wxDefaultValidator, "slider");
    // GTK keeps the ticks in a sorted list, so n ticks cost n^2 steps (10,000
    // take a minute; a step of 1 over millions never ends). More than
    // maxSliderTicks cannot be told apart on a screen anyway: a finer step
    // is widened to the range / maxSliderTicks, rounded up.
    if (step > 0 && range / step > maxSliderTicks)
        step = (range + maxSliderTicks - 1) / maxSliderTicks;
    // A step of 0 means no ticks: asked for, GTK would never return. A step
    // beyond the range puts no tick either, and the toolkit's int sum of
    // the minimum and the step would overflow.
    if (step > range)
        step = range;
    if (step <= 0)
        return wrapWindow(ctx, slider, TagWindow);
    // The toolkit's tick loop adds the step to the last tick below the
    // maximum; where that passes the end of int it would wrap round and loop
    // for ever. Within the limits above that leaves room for one tick only:
    // it is placed here, and the toolkit is given a step without ticks.
    if (maximum - 1 + step > INT32_MAX) {
        slider->SetTickFreq(static_cast<int>(range));
        if (minimum + step < maximum)
            slider->SetTick(static_cast<int>(minimum + step));
        return wrapWindow(ctx, slider, TagWindow);
    }
    slider->SetTickFreq(static_cast<int>(step));
    return wrapWindow(ctx, slider, TagWindow);
}

ScriptValue window_statictext(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* parent = parentWindow(ctx, argv);
    const wxString text = textArgument(ctx, argv, 1);
    long alignment = wxALIGN_LEFT;
    if (argc >= 3) {
        const int64_t side = api_get_integer(ctx, argv[2]);
        alignment = side == 0 ? wxALIGN_CENTRE : side > 0 ? wxALIGN_RIGHT : wxALIGN_LEFT;
    }
    if (argc >= 4 && api_get_integer(ctx, argv[3]) != 0) {
        auto* label = new myStaticText(parent, text, alignment);
        label->SetBackgroundColour(parent->GetBackgroundColour());
        label->SetForegroundColour(parent->GetForegroundColour());
        label->SetWindowStyleFlag(label->GetWindowStyleFlag() | wxTRANSPARENT_WINDOW);
        return wrapWindow(ctx, label, TagWindow);
    }
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                   alignment, "staticText");
    return wrapWindow(ctx, label, TagWindow);
}

ScriptValue window_textbox(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* parent = parentWindow(ctx, argv);
    long style = 0;
    int sizeAt = 2;  // the argument that holds the width, if any
    if (argc >= 3 && api_is_string(argv[2])) {
        const std::string options = argumentText(ctx, argv, 2);
        style = static_cast<long>(parseOptionString(ctx, options.c_str(), textStyleOptions));
        // GTK hides the characters of a single-line box only.
        if ((style & wxTE_MULTILINE) && (style & wxTE_PASSWORD))
            api_runtime_error(ctx, "a password text box has a single line");
        sizeAt = 3;
    }
    wxSize size = wxDefaultSize;
    if (argc > sizeAt)
        size.x = integerArgument(ctx, argv, sizeAt);
    if (argc > sizeAt + 1)
        size.y = integerArgument(ctx, argv, sizeAt + 1);
    auto* box = new wxTextCtrl(parent, wxID_ANY, textArgument(ctx, argv, 1), wxDefaultPosition, size,
                               style, wxDefaultValidator, "text");
    return wrapWindow(ctx, box, TagWindow);
}
