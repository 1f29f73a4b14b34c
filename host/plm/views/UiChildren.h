// What a client window shows below a node or in a list, read from the database through the
// window definitions: which child definition shows which object through which link.
#pragma once

#include <KrPlatform.h>

#include <cstdint>
#include <string>

#include <vector>

#include "host/plm/store/Database.h"
#include "host/plm/store/Model.h"

// One window to show: a stored object with the link it hangs by, or (object kNoId) the one window
// of a placeholder or grouping definition.
struct KrUiEntry {
    const kr::store::UiDef* def = nullptr;
    kr::store::Id object = kr::store::kNoId;
    kr::store::Id link = kr::store::kNoId;
    // The link's order as it was read (what places the window among its siblings); not part of
    // what the window shows.
    std::int64_t order = 0;

    friend bool operator==(const KrUiEntry& x, const KrUiEntry& y) {
        return x.def == y.def && x.object == y.object && x.link == y.link;
    }
};

// The root windows of a tree: per root definition, in definition order, the live objects of its
// class that do not hang below another node of the same tree (by identity), or the one window of
// a placeholder or grouping definition.
HRESULT KrReadRoots(const kr::store::Model& model, const kr::store::Database& db,
                    const kr::store::UiDef& tree, std::vector<KrUiEntry>& entries);

// The windows below a window of parentDef whose stored object is `source` (kNoId: the window and
// its ancestors show no stored object, so only placeholder and grouping windows can follow): per
// child definition in definition order, the objects linked to source in the definition's link
// class and role, in link order. An object that several definitions could show through the same
// link goes to the one whose class is nearest to the object's, the first of equally near ones.
HRESULT KrReadChildren(const kr::store::Model& model, const kr::store::Database& db,
                       const kr::store::UiDef& parentDef, kr::store::Id source,
                       std::vector<KrUiEntry>& entries);

// The window that KrReadChildren would give for a link that touches `source` (as `link` now is)
// and whose other end is a live object of shownClass (empty: no live object), with the index of
// its definition among `defs`, the model's child definitions below the parent window
// (Model::ChildDefsBelow); found is false when no definition shows it there.
void KrChildEntryOf(const kr::store::Model& model, const std::vector<const kr::store::UiDef*>& defs, kr::store::Id source,
                    const kr::store::LinkChange& link, std::wstring_view shownClass, KrUiEntry& entry,
                    size_t& defIndex, bool& found);

// Whether KrReadChildren gives the windows of the definition in the order of their links' order
// (then identity), rather than by the links' identities alone.
bool KrChildrenByLinkOrder(const kr::store::Model& model, const kr::store::UiDef& def);

// The text a window shows for the entry: the definition's label property of the object, or the
// definition's display name (its name when it has none) for a window without a stored object
// (for which db may be null).
HRESULT KrReadLabel(const kr::store::Database* db, const KrUiEntry& entry, std::wstring& label);

// The class name an object carries now (a paste may have given it another for a trial).
HRESULT KrClassNameOf(IKrOtlObject* pObject, std::wstring& className);
