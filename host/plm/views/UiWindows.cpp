/*
 * Creates the client's frame, tree and list windows, and lets a tree window answer item queries
 * straight from a KrTreeModel instead of keeping items of its own. KrCreateTreeWindow stores the
 * model's address in the window, TreeProc fetches it for each message, and NextItem or CountItems
 * reads the answer from the model at that moment. The window does not own the model, so the model
 * has to outlive it.
 */
#include "host/plm/views/UiWindows.h"

#include <vector>

#include "host/plm/views/UiTreeModel.h"

namespace {

// The tree control's messages that tell its items' order (their values are the control's).
constexpr UINT kTvmGetCount = 0x1105;
constexpr UINT kTvmGetNextItem = 0x110A;
enum : WPARAM {
    kTvgnRoot = 0,
    kTvgnNext = 1,
    kTvgnPrevious = 2,
    kTvgnParent = 3,
    kTvgnChild = 4,
    kTvgnCaret = 9,
};

constexpr wchar_t kTreeClass[] = L"KrClientTree";

// Only what the tree has read so far is in the control, as in a client that inserts children when
// a node is first opened.
LRESULT NextItem(KrTreeModel& model, WPARAM code, KrNodeHandle item) {
    // Null means an unknown or not yet loaded node, which callers treat like one without children.
    // Handle 0 stands for the parent of the top-level items.
    auto loadedChildren = [&](KrNodeHandle parent) -> const std::vector<KrNodeHandle>* {
        KrTreeModel::Node* node = model.Find(parent);
        return node != nullptr && node->loaded ? &node->display : nullptr;
    };
    // Finds the item's place in its parent's display order by linear search. With siblings 5, 7,
    // 9, the next after 9 is index 3, past the end, so the answer is 0.
    auto sibling = [&](int step) -> LRESULT {
        KrTreeModel::Node* node = model.FindInTree(item);
        if (node == nullptr) return 0;
        const std::vector<KrNodeHandle>* siblings = loadedChildren(node->parent);
        for (size_t i = 0; siblings != nullptr && i < siblings->size(); ++i) {
            if ((*siblings)[i] != item) continue;
            size_t next = i + static_cast<size_t>(step);  // wraps for -1 at 0: out of range below
            return next < siblings->size() ? (*siblings)[next] : 0;
        }
        return 0;
    };
    switch (code) {
        case kTvgnRoot: {
            const std::vector<KrNodeHandle>* roots = loadedChildren(0);
            return roots != nullptr && !roots->empty() ? roots->front() : 0;
        }
        case kTvgnNext:
            return sibling(1);
        case kTvgnPrevious:
            return sibling(-1);
        case kTvgnParent: {
            KrTreeModel::Node* node = model.FindInTree(item);
            return node != nullptr ? node->parent : 0;
        }
        case kTvgnChild: {
            const std::vector<KrNodeHandle>* children =
                model.FindInTree(item) ? loadedChildren(item) : nullptr;
            return children != nullptr && !children->empty() ? children->front() : 0;
        }
        // The model may have several items selected, but the message returns one handle: the last
        // in the selection.
        case kTvgnCaret: {
            std::vector<KrNodeHandle> selection = model.Selection();
            return selection.empty() ? 0 : selection.back();
        }
        default:
            return 0;
    }
}

// Counts everything loaded below the parent, not the parent itself. Two children, one with three
// loaded leaves and one unloaded, give (1 + 3) + (1 + 0) = 5.
LRESULT CountItems(KrTreeModel& model, KrNodeHandle parent) {
    KrTreeModel::Node* node = model.Find(parent);
    if (node == nullptr || !node->loaded) return 0;
    LRESULT count = 0;
    for (KrNodeHandle child : node->display) count += 1 + CountItems(model, child);
    return count;
}

// Messages sent while CreateWindowExW is still running find no model yet and get default handling.
LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* model = reinterpret_cast<KrTreeModel*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (model != nullptr) {
        if (msg == kTvmGetNextItem) return NextItem(*model, wParam, static_cast<KrNodeHandle>(lParam));
        if (msg == kTvmGetCount) return CountItems(*model, 0);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterTreeClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TreeProc;
    wc.lpszClassName = kTreeClass;
    WNDCLASSEXW existing{};
    // Each tree creation comes through here, so a class that is already found is not registered
    // again.
    if (!GetClassInfoExW(nullptr, kTreeClass, &existing)) RegisterClassExW(&wc);
}

}  // namespace

HWND KrCreateFrameWindow(LPCWSTR pszTitle) {
    return CreateWindowExW(0, L"KrClientFrame", pszTitle, WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr,
                           nullptr, nullptr, nullptr);
}

HWND KrCreateTreeWindow(HWND hParent, KrTreeModel& model) {
    RegisterTreeClass();
    HWND hwnd = CreateWindowExW(0, kTreeClass, model.Def().name.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 300,
                                700, hParent, nullptr, nullptr, nullptr);
    if (hwnd != nullptr) {
        // Stored before SetWindow hands out the handle, so queries sent from then on find the
        // model.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&model));
        model.SetWindow(hwnd);
    }
    return hwnd;
}

HWND KrCreateListWindow(HWND hParent, LPCWSTR pszName) {
    // Starts at x = 300, where the tree's width of 300 ends.
    return CreateWindowExW(0, L"KrClientList", pszName, WS_CHILD | WS_VISIBLE, 300, 0, 700, 700, hParent,
                           nullptr, nullptr, nullptr);
}
