#include "my_tree_ctrl.h"

#include <vector>
#include <wx/image.h>
#include <wx/log.h>

#include "image_handlers.h"
#include "utf8_text.h"

// clang-format off
wxBEGIN_EVENT_TABLE(myTreeCtrl, wxTreeCtrl)
    EVT_TREE_ITEM_ACTIVATED(wxID_ANY, myTreeCtrl::OnActivate)
    EVT_TREE_ITEM_RIGHT_CLICK(wxID_ANY, myTreeCtrl::OnRightClick)
    EVT_TREE_BEGIN_DRAG(wxID_ANY, myTreeCtrl::OnBeginDrag)
    EVT_TREE_END_DRAG(wxID_ANY, myTreeCtrl::OnEndDrag)
wxEND_EVENT_TABLE()
// clang-format on

myTreeCtrl::myTreeCtrl(wxWindow* parent, EngineContext context, ScriptFunction function)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT,
                 wxDefaultValidator, "treeCtrl"),
      scriptContext_(context), scriptFunction_(function)
{
}

int myTreeCtrl::imageIndex(const std::string& file)
{
    registerAllImageHandlers();
    wxImage image;
    {
        wxLogNull quiet;  // an image that does not load leaves the item without one
        if (!image.LoadFile(wxFromScript(file.c_str()), wxBITMAP_TYPE_ANY) || !image.IsOk())
            return -1;
    }
    // Every image of the list shares the size of the first one. The list is
    // made with the first image that loads; until then it has no size, and
    // the toolkit asserts when it is asked for its count.
    if (!GetImageList()) {
        images_.Create(image.GetWidth(), image.GetHeight(), true);
        SetImageList(&images_);
    }
    const wxSize size = images_.GetSize();
    if (image.GetSize() != size)
        image.Rescale(size.x, size.y, wxIMAGE_QUALITY_NORMAL);
    return images_.Add(wxBitmap(image));
}

wxTreeItemId myTreeCtrl::findChild(const wxTreeItemId& parent, const std::string& text) const
{
    auto children = childByText_.find(parent.GetID());
    if (children == childByText_.end())
        return wxTreeItemId();
    auto child = children->second.find(text);
    return child == children->second.end() ? wxTreeItemId() : wxTreeItemId(child->second);
}

wxTreeItemId myTreeCtrl::appendChild(const wxTreeItemId& parent, const std::string& text, int image,
                                     int selectedImage)
{
    const wxTreeItemId item = AppendItem(parent, wxFromScript(text.c_str()), image, selectedImage);
    childByText_[parent.GetID()].emplace(text, item.GetID());  // the first of a text stays found
    return item;
}

std::string myTreeCtrl::itemPath(const wxTreeItemId& item) const
{
    std::vector<std::string> texts;
    for (wxTreeItemId at = item; at.IsOk(); at = GetItemParent(at))
        texts.push_back(scriptFromWx(GetItemText(at)));
    std::string path;
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        if (text != texts.rbegin())
            path += "/";
        path += *text;
    }
    return path;
}

void myTreeCtrl::onItemEvent(wxTreeEvent& event, const char* name)
{
    if (!scriptFunction_ || !event.GetItem().IsOk())
        return;
    const std::string path = itemPath(event.GetItem());
    ScriptValue argv[2] = {api_create_string(scriptContext_, name),
                           api_create_string(scriptContext_, path.c_str())};
    api_call_event(scriptContext_, scriptFunction_, 2, argv);
}

// The toolkit sends the end of a drag only when its beginning was allowed.
void myTreeCtrl::OnBeginDrag(wxTreeEvent& event)
{
    event.Allow();
    onItemEvent(event, "BEGINDRAG");
}
