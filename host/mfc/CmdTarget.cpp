// CCmdTarget: commands, update requests and notifications routed through the message maps.
#include <afxwin.h>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    // The root map holds nothing but the end mark, which stops AfxFindMessageEntry at once. Its
    // null base pointer ends the walk in OnCmdMsg.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, static_cast<AFX_PMSG>(nullptr)}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

// Classes with a message map of their own override this, so OnCmdMsg starts at the map of the most
// derived class.
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

CCmdTarget::CCmdTarget() = default;

void CCmdTarget::BeginWaitCursor() {}
void CCmdTarget::EndWaitCursor() {}
void CCmdTarget::RestoreWaitCursor() {}

const AFX_MSGMAP_ENTRY* AFXAPI AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                                   UINT nID) {
    // The first match wins, so the order of entries matters when id ranges overlap. Both ends
    // belong to the range: an entry for 100 to 110 accepts 110.
    for (; lpEntry && lpEntry->nSig != AfxSig_end; ++lpEntry) {
        if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID &&
            nID <= lpEntry->nLastID)
            return lpEntry;
    }
    return NULL;
}

BOOL AFXAPI AfxDispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra,
                              UINT_PTR nSig, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (pHandlerInfo) {
        // Only the question whether there is a handler.
        pHandlerInfo->pTarget = pTarget;
        // Returns the handler without calling it, whatever its signature.
        pHandlerInfo->pmf = pfn;
        return TRUE;
    }
    // Meaningful only for the NMHDR signatures. For AfxSig_cmdui the same pointer is a CCmdUI, so
    // notify must not be read before nSig has been tested.
    auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
    // nSig records the real type of the handler, and pfn has to be cast back to exactly that type
    // before the call. Handlers without a result count as handled; the others decide with their
    // return value.
    switch (nSig) {
        case AfxSig_vv:
            (pTarget->*pfn)();
            return TRUE;
        case AfxSig_bv:
            return (pTarget->*KrFromPmsg<BOOL (CCmdTarget::*)()>(pfn))();
        case AfxSig_vw:
            (pTarget->*KrFromPmsg<void (CCmdTarget::*)(UINT)>(pfn))(nID);
            return TRUE;
        case AfxSig_bw:
            return (pTarget->*KrFromPmsg<BOOL (CCmdTarget::*)(UINT)>(pfn))(nID);
        case AfxSig_cmdui: {
            auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
            if (!pCmdUI) return FALSE;
            (pTarget->*KrFromPmsg<void (CCmdTarget::*)(CCmdUI*)>(pfn))(pCmdUI);
            // A handler that sets m_bContinueRouting declines the request, and FALSE is returned
            // so that the search can go on. The flag is cleared for the next handler.
            BOOL handled = !pCmdUI->m_bContinueRouting;
            pCmdUI->m_bContinueRouting = FALSE;
            return handled;
        }
        case AfxSig_vNMHDRpl:
            if (!notify) return FALSE;
            (pTarget->*KrFromPmsg<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR,
                                                                                notify->pResult);
            return TRUE;
        case AfxSig_bNMHDRpl:
            if (!notify) return FALSE;
            return (pTarget->*KrFromPmsg<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR,
                                                                                       notify->pResult);
        case AfxSig_vwNMHDRpl:
            if (!notify) return FALSE;
            (pTarget->*KrFromPmsg<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, notify->pNMHDR,
                                                                                      notify->pResult);
            return TRUE;
        case AfxSig_bwNMHDRpl:
            if (!notify) return FALSE;
            return (pTarget->*KrFromPmsg<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(
                nID, notify->pNMHDR, notify->pResult);
        default:
            return FALSE;
    }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Notifications come as MAKELONG(code, message); commands and control notifications as the
    // code alone (message WM_COMMAND).
    UINT nMsg = 0;
    UINT code = static_cast<UINT>(nCode);
    // The update code has all bits set and must stay whole; split, it would look like message
    // 0xFFFF. MAKELONG(code, WM_NOTIFY) splits into message 0x4E and its code, while a plain
    // button click has 0 in the high word and becomes WM_COMMAND below.
    if (code != CN_UPDATE_COMMAND_UI) {
        nMsg = HIWORD(code);
        code = LOWORD(code);
    }
    if (nMsg == 0) nMsg = WM_COMMAND;
    // Goes from the derived class to its bases. The first matching entry settles the result: if
    // its handler returns FALSE, the base maps are not tried.
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        if (const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(map->lpEntries, nMsg, code, nID))
            return AfxDispatchCmdMsg(this, nID, nCode, e->pfn, pExtra, e->nSig, pHandlerInfo);
    }
    return FALSE;
}
