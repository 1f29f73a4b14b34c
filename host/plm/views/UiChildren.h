// What a client window shows below a node or in a list, read from the database through the
// window definitions: which child definition shows which object through which link.
#pragma once

#include <KrPlatform.h>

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

    friend bool operator==(const KrUiEntry&, const KrUiEntry&) = default;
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

// The text a window shows for the entry: the definition's label property of the object, or the
// definition's display name (its name when it has none) for a window without a stored object
// (for which db may be null).
HRESULT KrReadLabel(const kr::store::Database* db, const KrUiEntry& entry, std::wstring& label);

// The class name an object carries now (a paste may have given it another for a trial).
HRESULT KrClassNameOf(IKrOtlObject* pObject, std::wstring& className);
