// Test and client access to the template store: the session's folders for the life of a scope
// (the store's server folder and the clients' local units), and a store object connected as the
// module connects it.
//
//   KrTemplateFoldersScope folders([](KrSystemFolders& f) { f.templateServer = server; });
//   CComPtr<IKrTemplateStore> store = KrConnectTemplateStore();
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <utility>

#include "host/plm/session/Platform.h"

class KrTemplateFoldersScope {
public:
    template <class Change>
    explicit KrTemplateFoldersScope(Change change) : m_saved(KrCurrentPlatform().Folders()) {
        KrSystemFolders folders = m_saved;
        change(folders);
        KrCurrentPlatform().SetFolders(std::move(folders));
    }
    ~KrTemplateFoldersScope() { KrCurrentPlatform().SetFolders(std::move(m_saved)); }
    KrTemplateFoldersScope(const KrTemplateFoldersScope&) = delete;
    KrTemplateFoldersScope& operator=(const KrTemplateFoldersScope&) = delete;

private:
    KrSystemFolders m_saved;
};

// A new store object, given a communication context and the template server type; null when a
// step failed.
inline CComPtr<IKrTemplateStore> KrConnectTemplateStore() {
    CComPtr<IKrTemplateStore> store;
    CComPtr<IKrCommunicationContext> context;
    if (FAILED(CoCreateInstance(CLSID_KrTemplateStore, nullptr, CLSCTX_ALL, __uuidof(IKrTemplateStore),
                                reinterpret_cast<void**>(&store))) ||
        FAILED(CoCreateInstance(CLSID_KrCommunicationContext, nullptr, CLSCTX_ALL,
                                __uuidof(IKrCommunicationContext), reinterpret_cast<void**>(&context))))
        return {};
    CComQIPtr<IKrAdapterable> adapter(store);
    CComQIPtr<IKrDalStub> stub(store);
    if (!adapter || !stub || FAILED(adapter->set_communication_context(context)) ||
        FAILED(stub->put_server_type(2)))
        return {};
    return store;
}
