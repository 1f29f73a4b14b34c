// The platform objects a template store is connected through: the system object, its application
// domain, the domain's connection to the server and the communication context that carries the
// connection's remote-connection value to the store. The host's store runs in this process, so
// the chain holds no state beyond that value.
#include <KrPlatform.h>
#include <atlbase.h>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"

namespace {

// What the connection reports: a connection to the server exists (it is the local store).
constexpr LONG kRemoteConnection = 1;

class KrConnection final : public KrComObject<IKrConnection> {
public:
    HRESULT STDMETHODCALLTYPE get_remote_connection(LONG* pValue) override {
        if (pValue == nullptr) return E_POINTER;
        *pValue = kRemoteConnection;
        return S_OK;
    }
};

class KrAppDomain final : public KrComObject<IKrAppDomain> {
public:
    HRESULT STDMETHODCALLTYPE get_connection(IKrConnection** ppConnection) override {
        if (ppConnection == nullptr) return E_POINTER;
        *ppConnection = new KrConnection;
        return S_OK;
    }
};

class KrSystem final : public KrComObject<IKrSystem> {
public:
    HRESULT STDMETHODCALLTYPE get_application_domain(IKrAppDomain** ppDomain) override {
        if (ppDomain == nullptr) return E_POINTER;
        *ppDomain = new KrAppDomain;
        return S_OK;
    }
};

class KrCommunicationContext final : public KrComObject<IKrCommunicationContext> {
public:
    HRESULT STDMETHODCALLTYPE put_remote_flag(LONG nValue) override {
        m_remoteFlag = nValue;
        return S_OK;
    }

private:
    LONG m_remoteFlag = 0;
};

const KrClassRegistration systemClass(CLSID_KrSystem, [](IUnknown** pp) {
    *pp = static_cast<IKrSystem*>(new KrSystem);
    return S_OK;
});

const KrClassRegistration contextClass(CLSID_KrCommunicationContext, [](IUnknown** pp) {
    *pp = static_cast<IKrCommunicationContext*>(new KrCommunicationContext);
    return S_OK;
});

}  // namespace
