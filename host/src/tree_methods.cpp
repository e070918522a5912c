// The tree view: its creator and the methods root and append.
#include <string>
#include <vector>

#include "gui_handlers.h"
#include "scroll_room.h"
#include "message_box.h"
#include "my_tree_ctrl.h"
#include "script_values.h"
#include "tree_path.h"
#include "type_tags.h"
#include "utf8_text.h"
#include "window_registry.h"

namespace {

// Argument 0 as a live tree. The callers check the argument count first and use the result without
// a null test.
myTreeCtrl* receiverTree(EngineContext ctx, ScriptValue* argv)
{
    return liveWindowAs<myTreeCtrl>(ctx, argv, 0, TagTree);
}

// The images of arguments `first` and `first`+1, -1 for none.
void imageArguments(EngineContext ctx, int32_t argc, ScriptValue* argv, int first, myTreeCtrl* tree,
                    int& image, int& selected)
{
    // With `first` = 2, three arguments give only the normal image and four give both. A missing
    // one becomes -1, which the toolkit takes as no image.
    image = argc > first ? tree->imageIndex(argumentText(ctx, argv, first)) : -1;
    selected = argc > first + 1 ? tree->imageIndex(argumentText(ctx, argv, first + 1)) : -1;
}

}  // namespace

ScriptValue window_treeview(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* parent = liveParentWindow(ctx, argv, 0);
    ScriptFunction function = nullptr;
    // The callback name is optional; without it the tree is built with a null function.
    if (argc >= 2)
        function = api_get_func(ctx, argumentText(ctx, argv, 1).c_str());
    auto* tree = new myTreeCtrl(parent, ctx, function);
    keepScrollBarRoom(tree);
    return wrapWindow(ctx, tree, TagTree);
}

ScriptValue tree_root(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    myTreeCtrl* tree = receiverTree(ctx, argv);
    // The toolkit allows one root and asserts on a second.
    if (tree->GetRootItem().IsOk())
        api_runtime_error(ctx, "the tree has a root item already");
    int image = -1, selected = -1;
    imageArguments(ctx, argc, argv, 2, tree, image, selected);
    // Text and images are read before AddRoot, so an argument that is refused leaves the tree
    // without a root and the script can try again.
    const std::string text = argumentText(ctx, argv, 1);
    tree->AddRoot(wxFromScript(text.c_str()), image, selected);
    return nullptr;
}

ScriptValue tree_append(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    myTreeCtrl* tree = receiverTree(ctx, argv);
    const wxTreeItemId root = tree->GetRootItem();
    wxTreeItemId current = root;
    // Walks down from the root one piece at a time and stops at the first piece not found. An
    // empty piece jumps back to the root, so "a//b" ends at the root's child b, not at a child of
    // a. An empty path has no pieces and leaves the root itself as the parent.
    for (const std::string& piece : treePathPieces(argumentText(ctx, argv, 1))) {
        current = piece.empty() ? root : tree->findChild(current, piece);
        if (!current.IsOk())
            break;
    }
    // This also catches a tree that has no root yet when the path is empty or "/". The user sees a
    // message box, and the method then returns normally instead of raising a script error.
    if (!current.IsOk()) {
        showMessageBox("failed to find tree item", MessageIcon::error);
        return nullptr;
    }
    int image = -1, selected = -1;
    imageArguments(ctx, argc, argv, 3, tree, image, selected);
    tree->appendChild(current, argumentText(ctx, argv, 2), image, selected);
    return nullptr;
}
