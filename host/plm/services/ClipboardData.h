// What the platform clipboard holds, or a drop carries: client items (tree nodes, list items) in
// order with the action, as an IKrUIClipboardData. The data keep their items for as long as
// someone holds them, whatever happens to the clipboard afterwards.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <vector>

HRESULT KrNewClipboardData(std::vector<CComPtr<IKrUIClipboardItem>> items, LONG action,
                           IKrUIClipboardData** ppData);
// New data with the same type, items and action as pData (any implementation).
HRESULT KrCopyClipboardData(IKrUIClipboardData* pData, IKrUIClipboardData** ppCopy);
