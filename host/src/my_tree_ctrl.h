// The tree control that `treeview` makes: it calls its script function with
// an event name and the item's path, and finds an item's child by text
// through an index instead of walking the children.
#pragma once

#include <string>
#include <unordered_map>
#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include "kvlib.h"

class myTreeCtrl : public wxTreeCtrl {
public:
    myTreeCtrl(wxWindow* parent, EngineContext context, ScriptFunction function);

    // The index of the image in the tree's image list, or -1 when the file
    // does not load.
    int imageIndex(const std::string& file);
    // The first child of `parent` whose text is `text`; not ok when none.
    wxTreeItemId findChild(const wxTreeItemId& parent, const std::string& text) const;
    // Appends and indexes the item.
    wxTreeItemId appendChild(const wxTreeItemId& parent, const std::string& text, int image,
                             int selectedImage);
    // The texts from the root down to the item, joined with "/".
    std::string itemPath(const wxTreeItemId& item) const;

private:
    void onItemEvent(wxTreeEvent& event, const char* name);
    void OnActivate(wxTreeEvent& event) { onItemEvent(event, "ACTIVATE"); }
    void OnRightClick(wxTreeEvent& event) { onItemEvent(event, "RIGHTCLICK"); }
    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event) { onItemEvent(event, "ENDDRAG"); }

    EngineContext scriptContext_;
    ScriptFunction scriptFunction_;
    wxImageList images_;
    // Per parent item, its children's texts and the first child of each.
    std::unordered_map<void*, std::unordered_map<std::string, void*>> childByText_;

    wxDECLARE_EVENT_TABLE();
};
