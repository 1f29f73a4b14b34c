// MFC's chain of extension libraries and the resource search along it.
#include <atomic>
#include <climits>
#include <mutex>

#include <afxstate.h>
#include <winuser_res.h>

#include "host/mfc/Mfc.h"
#include "host/win/resources/ResourceTable.h"

namespace {

// Entries delete themselves out of the chain, also while AfxTermExtensionModule walks it.
std::recursive_mutex& ChainMutex() {
    // The mutex is recursive because AfxTermExtensionModule holds it while it deletes entries, and
    // the destructor locks it again on the same thread. Being a local static, it is ready even for
    // an entry built during static initialisation.
    static std::recursive_mutex mutex;
    return mutex;
}

std::atomic<KrExtensionInitCheck>& InitCheck() {
    static std::atomic<KrExtensionInitCheck> check{nullptr};
    return check;
}

void Link(CDynLinkLibrary* dll) {
    std::lock_guard lock(ChainMutex());
    // Reading the old head and storing the new one happen under one lock; otherwise two libraries
    // linking at once could lose an entry.
    AFX_MODULE_STATE* state = AfxGetModuleState();
    // At the head: a library loaded later is searched before those loaded earlier.
    dll->m_pNextDLL = state->m_libraryList;
    state->m_libraryList = dll;
}

// The search order: current resource handle, the libraries of the chain, the application.
template <class Has>
HINSTANCE FindHolder(Has&& has) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    if (state->m_hCurrentResourceHandle != nullptr && has(state->m_hCurrentResourceHandle))
        return state->m_hCurrentResourceHandle;
    {
        // The lock is kept while has runs, so no entry can be freed in the middle of the walk.
        // Entries marked as system or without a resource handle are passed over.
        std::lock_guard lock(ChainMutex());
        for (CDynLinkLibrary* dll = state->m_libraryList; dll != nullptr; dll = dll->m_pNextDLL)
            if (!dll->m_bSystem && dll->m_hResource != nullptr && has(dll->m_hResource))
                return dll->m_hResource;
    }
    if (state->m_hCurrentInstanceHandle != nullptr && has(state->m_hCurrentInstanceHandle))
        return state->m_hCurrentInstanceHandle;
    // Nobody has the resource: the answer is still the current resource handle, so a result is no
    // proof that the resource exists. The caller's own load has to fail on it.
    return state->m_hCurrentResourceHandle;
}

}  // namespace

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem), m_pNextDLL(nullptr) {
    // Linking comes last, when the handles are already filled in, because from here on a search
    // may use the entry.
    Link(this);
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource)
    : m_hModule(hModule), m_hResource(hResource), m_bSystem(FALSE), m_pNextDLL(nullptr) {
    Link(this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    std::lock_guard lock(ChainMutex());
    // The walk keeps the address of the link, not of the entry, so the head needs no special case.
    // In a chain C, B, A, removing B makes C's m_pNextDLL point to A.
    for (CDynLinkLibrary** link = &AfxGetModuleState()->m_libraryList; *link != nullptr;
         link = &(*link)->m_pNextDLL) {
        if (*link == this) {
            *link = m_pNextDLL;
            break;
        }
    }
}

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
    // A refused initialisation, as when MFC cannot set the library up.
    if (KrExtensionInitCheck check = InitCheck().load(); check != nullptr && check()) return FALSE;
    // A record already initialised keeps its handles, even when hModule differs this time.
    if (state.bInitialized) return TRUE;
    if (hModule == nullptr) return FALSE;
    state.bInitialized = TRUE;
    state.hModule = hModule;
    state.hResource = hModule;
    return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll) {
    if (!state.bInitialized) return;
    {
        std::lock_guard lock(ChainMutex());
        CDynLinkLibrary* dll = AfxGetModuleState()->m_libraryList;
        while (dll != nullptr) {
            // The successor is read first, since the delete frees dll. Entries must therefore have
            // been made with new.
            CDynLinkLibrary* next = dll->m_pNextDLL;
            if (bAll || dll->m_hModule == state.hModule) delete dll;
            dll = next;
        }
    }
    // A library that is loaded again (or a record reused by a test) initialises afresh.
    state.bInitialized = FALSE;
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
    return FindHolder([&](HINSTANCE h) { return FindResourceW(h, lpszName, lpszType) != nullptr; });
}

HINSTANCE AFXAPI AfxFindStringResourceHandle(UINT nID) {
    return FindHolder([&](HINSTANCE h) { return KrFindString(h, nID) != nullptr; });
}

int AFXAPI AfxLoadString(UINT nIDS, LPTSTR lpszBuf, UINT nMaxBuf) {
    // LoadStringW treats a size of 0 as a request for a pointer to the resource itself, so that
    // case must not reach it.
    if (lpszBuf == nullptr || nMaxBuf == 0) return 0;
    // Without the limit a size such as 0xFFFFFFFF would become -1 in the cast to int.
    const int max = nMaxBuf > INT_MAX ? INT_MAX : static_cast<int>(nMaxBuf);
    return LoadStringW(AfxFindStringResourceHandle(nIDS), nIDS, lpszBuf, max);
}

// The vector is a snapshot of borrowed pointers; one of them dangles once its library's entry is
// deleted.
std::vector<CDynLinkLibrary*> KrExtensionChain() {
    std::lock_guard lock(ChainMutex());
    std::vector<CDynLinkLibrary*> chain;
    for (CDynLinkLibrary* dll = AfxGetModuleState()->m_libraryList; dll != nullptr; dll = dll->m_pNextDLL)
        chain.push_back(dll);
    return chain;
}

void KrSetExtensionInitCheck(KrExtensionInitCheck check) { InitCheck().store(check); }
