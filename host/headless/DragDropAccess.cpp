// Drops as the client hands them to a behaviour: dragged nodes and items, or files from the shell.
#include "host/headless/Views.h"

#include "host/com/DataObject.h"
#include "host/plm/services/DragDropData.h"

CComPtr<IKrUIClipboardData> KrMakeDragData(LONG type, std::span<IUnknown* const> items, IDataObject* pFiles) {
    std::vector<CComPtr<IKrUIClipboardItem>> list;
    for (IUnknown* p : items) {
        CComPtr<IKrUIClipboardItem> pItem;
        if (p != nullptr) p->QueryInterface(__uuidof(IKrUIClipboardItem), reinterpret_cast<void**>(&pItem));
        list.push_back(pItem);
    }
    CComPtr<IKrUIClipboardData> pData;
    KrNewDragDropData(type, std::move(list), pFiles, &pData);
    return pData;
}

CComPtr<IKrUIClipboardData> KrMakeFileDropData(std::span<const std::wstring> paths) {
    CComPtr<IDataObject> pFiles;
    if (FAILED(KrNewFileDropDataObject(paths, &pFiles))) return nullptr;
    return KrMakeDragData(KR_CLIPBOARD_DATA_FILES, {}, pFiles);
}
