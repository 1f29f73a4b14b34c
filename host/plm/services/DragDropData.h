// The data of a drop: client items (tree nodes, list items) and/or the shell's data object of
// dropped files, with the type flags that say which (KrUIClipboardDataType).
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>
#include <oleidl.h>

#include <vector>

// Flags as get_type gives them; items without KR_CLIPBOARD_DATA_ITEMS and a data object without
// KR_CLIPBOARD_DATA_FILES are still handed out (as a drop from a program that sets odd flags).
HRESULT KrNewDragDropData(LONG type, std::vector<CComPtr<IKrUIClipboardItem>> items, IDataObject* pFiles,
                          IKrUIClipboardData** ppData);
