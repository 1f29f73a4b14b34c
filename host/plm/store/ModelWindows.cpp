// The client's window definitions: which node or item definition shows which object.
#include "host/plm/store/Model.h"

#include "host/plm/store/StoreText.h"

namespace kr::store {

const UiDef& UiDef::Window() const {
    const UiDef* def = this;
    while (def->parent) def = def->parent;
    return *def;
}

// Searches depth first: everything below one child is tried before the next sibling, so a deep
// match under an earlier child wins over a direct later one. The definition itself is not tested.
const UiDef* UiDef::FindChild(std::wstring_view childName) const {
    for (const auto& child : children) {
        if (SameName(child->name, childName)) return child.get();
        if (const UiDef* below = child->FindChild(childName)) return below;
    }
    return nullptr;
}

std::vector<const UiDef*> Model::Windows() const {
    std::vector<const UiDef*> windows;
    for (const auto& w : m_windows) windows.push_back(w.get());
    return windows;
}

const UiDef* Model::FindWindow(std::wstring_view name) const {
    for (const auto& w : m_windows)
        if (SameName(w->name, name)) return w.get();
    return nullptr;
}

// A node nested directly in a node of the same class offers its parent's children instead of its
// own. An Assembly node inside an Assembly node thus accepts the same things again, itself
// included, which lets one definition serve a structure of any depth.
std::vector<const UiDef*> Model::ChildDefsBelow(const UiDef& def) const {
    const UiDef* source = &def;
    if (def.kind == UiKind::Node && !def.className.empty() && def.parent &&
        def.parent->kind == UiKind::Node && SameName(def.parent->className, def.className))
        source = def.parent;
    std::vector<const UiDef*> result;
    for (const auto& child : source->children) result.push_back(child.get());
    return result;
}

// Chooses the child definition whose class is nearest to cls. The strict comparison keeps the
// earlier child when two are equally near, so the order of definitions matters; null means that
// nothing here shows the class.
const UiDef* Model::AcceptChild(const UiDef& parentDef, std::wstring_view cls) const {
    const UiDef* best = nullptr;
    int bestDistance = 0;
    for (const UiDef* child : ChildDefsBelow(parentDef)) {
        if (child->className.empty()) continue;
        std::optional<int> d;
        // The class itself fits at distance 0 even when subclasses is off; other classes need that
        // flag and a known distance.
        if (SameName(child->className, cls))
            d = 0;
        else if (child->subclasses)
            d = Distance(child->className, cls);
        if (d && (!best || *d < bestDistance)) {
            best = child;
            bestDistance = *d;
        }
    }
    return best;
}

}  // namespace kr::store
