// The definition of a client window as the platform hands it out (IKrUIMetaWnd, IKrMetaElement, and
// by kind IKrUIMetaTreeNode, IKrUIMetaList or IKrUIMetaListItem). Its internal name is the
// definition's name ("TreeViewPrdTree", "PrdAsmPart"), its display name the one users read.
#pragma once

#include <KrPlatform.h>

#include <memory>

#include "host/plm/store/Model.h"

// A new object for the definition; the model is kept alive by it.
HRESULT KrNewMetaWnd(std::shared_ptr<const kr::store::Model> model, const kr::store::UiDef& def,
                     IKrUIMetaWnd** ppMetaWnd);
// The definition behind a meta window made by KrNewMetaWnd; null for other objects.
const kr::store::UiDef* KrUiDefOf(IUnknown* pMetaWnd);
