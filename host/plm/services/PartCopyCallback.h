// The callback that the platform's copy calls for each copied part (a copy whose class is the
// application's part class or derives from it), as the client registers it from a module's export
// (CToolsExport::PartCopy). Input: a VARIANT holding the array object (IKrIDispatchArray) of two
// named properties (IKrProperty), "*COPYOBJ" the new object and "*COPYLINK" the new link that joins
// it to its parent in the copy; the output VARIANT is the callback's (its array of "*COPYOBJ" and
// "*COPYLink"), read by nobody here and cleared after the call. The callback changes the copy
// through the object it gets, inside the copy's transaction: its failure fails the copy, which is
// then rolled back whole.
#pragma once

#include <KrPlatform.h>

#include <functional>

using KrPartCopyCallback = std::function<HRESULT(VARIANT* pInput, VARIANT* pOutput)>;

// Registers the callback in place of the one before (empty: none), and hands back that one.
KrPartCopyCallback KrSetPartCopyCallback(KrPartCopyCallback callback);

// The callback registered for the life of the scope; the one before comes back afterwards.
class KrPartCopyCallbackScope {
public:
    explicit KrPartCopyCallbackScope(KrPartCopyCallback callback)
        : m_before(KrSetPartCopyCallback(std::move(callback))) {}
    ~KrPartCopyCallbackScope() { KrSetPartCopyCallback(std::move(m_before)); }
    KrPartCopyCallbackScope(const KrPartCopyCallbackScope&) = delete;
    KrPartCopyCallbackScope& operator=(const KrPartCopyCallbackScope&) = delete;

private:
    KrPartCopyCallback m_before;
};

// Calls the registered callback for the copied object and its new link when the object is a part;
// S_OK without a call for anything else or without a callback.
HRESULT KrCallPartCopy(IKrOtlObject* pObject, IKrOtlLink* pLink);
// Whether a callback is registered (without one, KrCallPartCopy calls nothing).
bool KrHasPartCopyCallback();
