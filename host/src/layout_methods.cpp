// Sizers, splitters and notebooks: the window methods that make them and
// their own methods.
#include <cstdint>
#include <string>
#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>

#include "gui_handlers.h"
#include "option_string.h"
#include "script_values.h"
#include "type_tags.h"
#include "utf8_text.h"
#include "window_registry.h"

namespace {

// The toolkit keeps an entry per row and column and walks them all at every
// layout (10^9 rows never finish), and sums the gaps in int.
constexpr int64_t maxFlexGridLines = 10000;
constexpr int64_t maxFlexGridGap = 10000;

// Rows, vertical gap, columns, horizontal gap: the order scripts give them.
wxFlexGridSizer* flexGridFromArguments(EngineContext ctx, ScriptValue* argv, int first)
{
    int64_t rows = api_get_integer(ctx, argv[first]);
    const int64_t verticalGap = api_get_integer(ctx, argv[first + 1]);
    int64_t columns = api_get_integer(ctx, argv[first + 2]);
    const int64_t horizontalGap = api_get_integer(ctx, argv[first + 3]);
    if (rows > maxFlexGridLines || columns > maxFlexGridLines)
        api_runtime_error(ctx, "a flexgrid has at most 10000 rows and 10000 columns");
    // Compared as they are: the magnitude of INT64_MIN (what -1e300 reads
    // as) does not fit in 64 bits.
    auto gapWithin = [](int64_t gap) { return gap >= -maxFlexGridGap && gap <= maxFlexGridGap; };
    if (!gapWithin(verticalGap) || !gapWithin(horizontalGap))
        api_runtime_error(ctx, "a flexgrid's gaps lie within -10000 and 10000");
    rows = rows > 0 ? rows : 0;
    columns = columns > 0 ? columns : 0;
    if (rows == 0 && columns == 0)
        columns = 1;  // the toolkit needs one of them; a single column grows downwards
    return new wxFlexGridSizer(static_cast<int>(rows), static_cast<int>(columns),
                               static_cast<int>(verticalGap), static_cast<int>(horizontalGap));
}

// Appends one item with the flags and proportion, border 0.
void appendItem(wxSizer* sizer, wxSizerItem* item)
{
    // A grid with both its rows and its columns fixed takes no more items
    // than cells: once it is full, the columns decide and the rows grow, as
    // the toolkit would do after refusing (and asserting on) the item.
    if (auto* grid = dynamic_cast<wxGridSizer*>(sizer))
        if (grid->GetRows() > 0 && grid->GetCols() > 0
            && static_cast<int>(grid->GetItemCount()) >= grid->GetRows() * grid->GetCols())
            grid->SetRows(0);
    sizer->Add(item);
}

// A sizer moves its windows within the window it is set on, so it takes
// only that window's children (a static box sizer also those of its box);
// the toolkit asserts on any other and would place it in the wrong window.
bool laysOutChildOf(wxSizer* sizer, wxWindow* window)
{
    wxWindow* containing = sizer->GetContainingWindow();
    if (!containing || window->GetParent() == containing)
        return true;
    auto* boxed = dynamic_cast<wxStaticBoxSizer*>(sizer);
    return boxed && window->GetParent() == boxed->GetStaticBox();
}

// True when `window` is the splitter or one of the windows that hold it:
// made its child, it would hold itself, and the toolkit would never return.
bool holdsSplitter(wxWindow* window, wxSplitterWindow* splitter)
{
    for (wxWindow* at = splitter; at; at = at->GetParent())
        if (at == window)
            return true;
    return false;
}

// A shaped item keeps its aspect ratio, so it cannot also take a share of
// the sizer's free space: the toolkit asserts at every layout.
void checkShaped(EngineContext ctx, uint32_t flags, int proportion)
{
    if ((flags & wxSHAPED) && proportion != 0)
        api_runtime_error(ctx, "a shaped item takes no proportion");
}

wxSizerItem* newItem(wxWindow* window, int proportion, uint32_t flags)
{
    return new wxSizerItem(window, proportion, static_cast<int>(flags), 0, nullptr);
}

wxSizerItem* newItem(wxSizer* sizer, int proportion, uint32_t flags)
{
    return new wxSizerItem(sizer, proportion, static_cast<int>(flags), 0, nullptr);
}

// Words such as expand|alignright together are what scripts write; the
// toolkit would assert on them, though it lays them out as asked.
const bool sizerChecksOff = (wxSizerFlags::DisableConsistencyChecks(), true);

}  // namespace

ScriptValue window_sizer(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* parent = liveParentWindow(ctx, argv, 0);
    const std::string type = argumentText(ctx, argv, 1);
    wxSizer* sizer = nullptr;
    if (type == "horbox" || type == "verbox") {
        sizer = new wxBoxSizer(type == "horbox" ? wxHORIZONTAL : wxVERTICAL);
    } else if (type == "horstatic" || type == "verstatic") {
        if (argc < 5)
            api_input_error(ctx);
        auto* box = new wxStaticBox(parent, wxID_ANY, wxFromScript(argumentText(ctx, argv, 2).c_str()));
        sizer = new wxStaticBoxSizer(box, type == "horstatic" ? wxHORIZONTAL : wxVERTICAL);
        sizer->SetMinSize(integerArgument(ctx, argv, 3), integerArgument(ctx, argv, 4));
    } else if (type == "flexgrid") {
        if (argc < 6)
            api_input_error(ctx);
        sizer = flexGridFromArguments(ctx, argv, 2);
    } else {
        api_runtime_error(ctx, "unsupported sizer type");
    }
    forgetSizerTree(parent->GetSizer());  // the old sizer is deleted now
    parent->SetSizer(sizer);
    // A top-level window is not fitted to a sizer with nothing in it: it
    // would be given no width or height, which GTK refuses with a critical.
    const wxSize fitting = sizer->GetMinSize();
    if (!parent->IsTopLevel() || (fitting.x > 0 && fitting.y > 0))
        sizer->SetSizeHints(parent);
    return wrapSizer(ctx, sizer, parent);
}

ScriptValue window_splitter(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* parent = liveParentWindow(ctx, argv, 0);
    auto* splitter = new wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxSP_3DSASH | wxSP_3DBORDER, "splitter");
    return wrapWindow(ctx, splitter, TagSplitter);
}

ScriptValue window_notebook(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* parent = liveParentWindow(ctx, argv, 0);
    long side = wxNB_TOP;
    if (argc >= 2) {
        const std::string options = argumentText(ctx, argv, 1);
        side = static_cast<long>(parseOptionString(ctx, options.c_str(), notebookSideOptions));
    }
    auto* notebook = new wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, side, "notebook");
    return wrapWindow(ctx, notebook, TagNotebook);
}

// ---- sizer methods

ScriptValue sizer_add(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxSizer* sizer = liveSizer(ctx, argv, 0);
    if (api_is_number(argv[1])) {
        if (argc < 3)
            api_input_error(ctx);
        // Through appendItem, so that a full grid takes a spacer as it takes
        // a window, without the toolkit's assertion.
        appendItem(sizer, new wxSizerItem(integerArgument(ctx, argv, 1), integerArgument(ctx, argv, 2),
                                          0, 0, 0, nullptr));
        sizer->Layout();
        return nullptr;
    }
    std::string flagText;
    if (argc >= 3)
        flagText = argumentText(ctx, argv, 2);
    const uint32_t flags = parseSizerFlags(ctx, flagText.c_str());
    const int proportion = argc >= 4 ? integerArgument(ctx, argv, 3) : 0;
    checkShaped(ctx, flags, proportion);
    const TypeTag tag = api_get_type(argv[1]);
    if (tag == TagSizer) {
        liveSizer(ctx, argv, 1);
        // Every sizer a script holds is set on a window or nested in a sizer
        // already; placed twice, it would be deleted twice.
        api_runtime_error(ctx, "the sizer is placed already");
    }
    if (tag != TagWindow && tag != TagGrid)
        api_input_error(ctx);
    wxWindow* window = liveWindow(ctx, argv, 1, tag);
    if (window->IsTopLevel() || isFrameBar(window))
        api_input_error(ctx);
    refusePageOrPane(ctx, window);
    if (!laysOutChildOf(sizer, window))
        api_runtime_error(ctx, "the window is not a child of the sizer's window");
    // A window is laid out by one sizer at a time: it leaves its old one.
    if (wxSizer* previous = window->GetContainingSizer())
        previous->Detach(window);
    appendItem(sizer, newItem(window, proportion, flags));
    sizer->Layout();
    return nullptr;
}

ScriptValue sizer_sizer(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxSizer* receiver = liveSizer(ctx, argv, 0);
    const std::string type = argumentText(ctx, argv, 1);
    // The new sizer is made once its flags are known to be good.
    const bool box = type == "horbox" || type == "verbox";
    int flagsAt = 2;
    if (type == "flexgrid") {
        if (argc < 6)
            api_input_error(ctx);
        flagsAt = 6;
    } else if (!box) {
        api_runtime_error(ctx, "unsupported sizer type");
    }
    std::string flagText;
    if (argc > flagsAt)
        flagText = argumentText(ctx, argv, flagsAt);
    const uint32_t flags = parseSizerFlags(ctx, flagText.c_str());
    const int proportion = argc > flagsAt + 1 ? integerArgument(ctx, argv, flagsAt + 1) : 0;
    checkShaped(ctx, flags, proportion);
    wxSizer* nested = box ? static_cast<wxSizer*>(new wxBoxSizer(type == "horbox" ? wxHORIZONTAL : wxVERTICAL))
                          : flexGridFromArguments(ctx, argv, 2);
    appendItem(receiver, newItem(nested, proportion, flags));
    receiver->Layout();
    return wrapSizer(ctx, nested, sizerOwner(receiver));
}

ScriptValue sizer_update(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    liveSizer(ctx, argv, 0)->Layout();
    return nullptr;
}

ScriptValue sizer_width(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxSizer* sizer = liveSizer(ctx, argv, 0);
    sizer->SetMinSize(integerArgument(ctx, argv, 1), sizer->GetSize().GetHeight());
    sizer->Layout();
    return nullptr;
}

ScriptValue sizer_height(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxSizer* sizer = liveSizer(ctx, argv, 0);
    sizer->SetMinSize(sizer->GetSize().GetWidth(), integerArgument(ctx, argv, 1));
    sizer->Layout();
    return nullptr;
}

// ---- splitter methods

namespace {

wxSplitterWindow* receiverSplitter(EngineContext ctx, ScriptValue* argv)
{
    return liveWindowAs<wxSplitterWindow>(ctx, argv, 0, TagSplitter);
}

// Splits the splitter into two of its children; the toolkit refuses (with an
// assertion) windows that are not its children, the same window twice, or a
// splitter that is split already, so those leave it as it is.
void split(EngineContext ctx, ScriptValue* argv, bool reparent, bool sideBySide)
{
    wxSplitterWindow* splitter = receiverSplitter(ctx, argv);
    wxWindow* first = liveWindow(ctx, argv, 1, TagWindow);
    wxWindow* second = liveWindow(ctx, argv, 2, TagWindow);
    const int position = integerArgument(ctx, argv, 3);
    if (first == second || first->IsTopLevel() || second->IsTopLevel() || splitter->IsSplit()
        || isFrameBar(first) || isFrameBar(second) || holdsSplitter(first, splitter)
        || holdsSplitter(second, splitter))
        return;
    refusePageOrPane(ctx, first);
    refusePageOrPane(ctx, second);
    if (reparent) {
        // The splitter lays its panes out alone from now on.
        for (wxWindow* pane : {first, second})
            if (wxSizer* previous = pane->GetContainingSizer())
                previous->Detach(pane);
        first->Reparent(splitter);
        second->Reparent(splitter);
    }
    if (first->GetParent() != splitter || second->GetParent() != splitter)
        return;
    if (sideBySide)
        splitter->SplitVertically(first, second, position);
    else
        splitter->SplitHorizontally(first, second, position);
}

}  // namespace

ScriptValue splitter_min(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    receiverSplitter(ctx, argv)->SetMinimumPaneSize(integerArgument(ctx, argv, 1));
    return nullptr;
}

ScriptValue splitter_horizontal(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 4)
        api_input_error(ctx);
    split(ctx, argv, false, false);
    return nullptr;
}

ScriptValue splitter_vertical(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 4)
        api_input_error(ctx);
    split(ctx, argv, true, true);
    return nullptr;
}

// ---- notebook methods

namespace {

wxNotebook* receiverNotebook(EngineContext ctx, ScriptValue* argv)
{
    return liveWindowAs<wxNotebook>(ctx, argv, 0, TagNotebook);
}

// Page n, when the notebook has one.
bool hasPage(wxNotebook* notebook, int64_t n)
{
    return n >= 0 && n < static_cast<int64_t>(notebook->GetPageCount());
}

}  // namespace

ScriptValue notebook_add(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxNotebook* notebook = receiverNotebook(ctx, argv);
    auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    notebook->AddPage(page, wxFromScript(argumentText(ctx, argv, 1).c_str()),
                      api_get_integer(ctx, argv[2]) != 0);
    return wrapWindow(ctx, page, TagWindow);
}

ScriptValue notebook_select(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxNotebook* notebook = receiverNotebook(ctx, argv);
    const int64_t n = api_get_integer(ctx, argv[1]);
    if (hasPage(notebook, n))
        notebook->SetSelection(static_cast<size_t>(n));
    return nullptr;
}

ScriptValue notebook_delete(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxNotebook* notebook = receiverNotebook(ctx, argv);
    const int64_t n = api_get_integer(ctx, argv[1]);
    if (!hasPage(notebook, n))  // out of range the toolkit would crash
        return nullptr;
    // The page leaves the notebook now and is destroyed once the current
    // event is over: a callback of a button on that page may be the caller,
    // and the toolkit still dispatches through the button after it returns.
    wxWindow* page = notebook->GetPage(static_cast<size_t>(n));
    notebook->RemovePage(static_cast<size_t>(n));
    page->Hide();
    destroyLater(page);
    return nullptr;
}
