// ClipboardAccess: the client's clipboard of tree nodes and list items. The client has one platform
// clipboard (IKrUIClipboard); these calls put a selection on it and read one item's object back.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <comdef.h>

#include <list>

#include "KrPlatform.h"

class KR_EXPORT CStaticClipBoard {
public:
    // The client's clipboard (always the same object).
    static HRESULT GetUIClipboard(IKrUIClipboard** ppClipboard);
    static HRESULT GetUIClipboard(CComPtr<IKrUIClipboard>& pClipboard);
    static HRESULT GetUIClipboard(IKrUIClipboardPtr& pClipboard);

    // Replaces the clipboard's contents with new data holding the items in this order (none for an
    // empty list) and the action (a __CLIPBOARDACTIONTYPE__). A null item (E_POINTER) or an
    // unknown action (E_INVALIDARG) leaves the clipboard as it was.
    static HRESULT SetLstUIClipboardItemToClipboard(
        const std::list<CAdapt<CComPtr<IKrUIClipboardItem>>>& lstItems, LONG nAction);

    // The object the item shows and the link by which it hangs in its view; S_OK with null for
    // what the item does not have. The item must be a client window (E_NOINTERFACE otherwise).
    static HRESULT GetFromUIClipboardItem(IKrUIClipboardItem* pItem, IKrOtlObject** ppObject,
                                          IKrOtlLink** ppLink);
    static HRESULT GetFromUIClipboardItem(IKrUIClipboardItem* pItem, CComPtr<IKrOtlObject>& pObject,
                                          CComPtr<IKrOtlLink>& pLink);
    static HRESULT GetFromUIClipboardItem(IKrUIClipboardItem* pItem, IKrOtlObjectPtr& pObject,
                                          IKrOtlLinkPtr& pLink);
};
