/*
 * Puts a recording layer between the module and the real template store. While a KrStoreSpy lives,
 * creating the store class yields a SpyStore wrapped around a real store, and each call on it runs
 * through Pass, which logs one line, lets the test's fail hook answer first, and only then
 * forwards. Names are translated both ways from the aliases map: Real turns shown names into the
 * store's own on the way in, and Shown turns enumerated names into shown ones on the way out. The
 * log therefore holds names as the module spelled them. Each SpyStore works on the spy's own
 * public fields, so the spy must outlive the stores created through it.
 */
#include "StoreSpy.h"

#include <utility>

namespace {

// A null BSTR reads as empty text, and the length comes from the BSTR itself rather than from a
// terminator.
std::wstring Text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

class SpyStore final : public KrComObject<IKrTemplateStore, IKrDalStub, IKrAdapterable> {
public:
    // One real object is queried for three interfaces, so the server type and communication
    // context set through the other two reach the same store that serves the file calls.
    SpyStore(KrStoreSpy& spy, CComPtr<IUnknown> real)
        : m_spy(spy), m_store(real), m_stub(real), m_adapter(real) {}

    HRESULT STDMETHODCALLTYPE put_server_type(LONG nType) override {
        return Pass(L"put_server_type(" + std::to_wstring(nType) + L")",
                    [&] { return m_stub->put_server_type(nType); });
    }
    HRESULT STDMETHODCALLTYPE set_communication_context(IKrCommunicationContext* p) override {
        return Pass(L"set_communication_context()", [&] { return m_adapter->set_communication_context(p); });
    }

    HRESULT STDMETHODCALLTYPE create(BSTR a, BSTR b) override {
        return Pass(L"create(" + Text(a) + L"," + Text(b) + L")",
                    [&] { return m_store->create(Real(a), Real(b)); });
    }
    HRESULT STDMETHODCALLTYPE remove(BSTR a, VARIANT_BOOL r) override {
        return Pass(L"remove(" + Text(a) + L")", [&] { return m_store->remove(Real(a), r); });
    }
    HRESULT STDMETHODCALLTYPE enum_next(BSTR a, LONG i, VARIANT* n, VARIANT* m) override {
        // The line is built again inside the lambda because Shown compares it with the noMoreAfter
        // entries, which are spelled like the logged calls, index included.
        return Pass(L"enum_next(" + Text(a) + L"," + std::to_wstring(i) + L")", [&] {
            HRESULT hr = m_store->enum_next(Real(a), i, n, m);
            return Shown(hr, n, m, L"enum_next(" + Text(a) + L"," + std::to_wstring(i) + L")");
        });
    }
    HRESULT STDMETHODCALLTYPE enum_next_file(BSTR a, LONG i, VARIANT* n, VARIANT* m) override {
        return Pass(L"enum_next_file(" + Text(a) + L"," + std::to_wstring(i) + L")", [&] {
            HRESULT hr = m_store->enum_next_file(Real(a), i, n, m);
            return Shown(hr, n, m, L"enum_next_file(" + Text(a) + L"," + std::to_wstring(i) + L")");
        });
    }
    HRESULT STDMETHODCALLTYPE how_many(BSTR a, LONG* n) override {
        return Pass(L"how_many(" + Text(a) + L")", [&] { return m_store->how_many(Real(a), n); });
    }
    HRESULT STDMETHODCALLTYPE how_many_file(BSTR a, LONG* n) override {
        return Pass(L"how_many_file(" + Text(a) + L")", [&] { return m_store->how_many_file(Real(a), n); });
    }
    HRESULT STDMETHODCALLTYPE exists_file(BSTR a, BSTR b, VARIANT_BOOL* e) override {
        return Pass(L"exists_file(" + Text(a) + L"," + Text(b) + L")",
                    [&] { return m_store->exists_file(Real(a), Real(b), e); });
    }
    HRESULT STDMETHODCALLTYPE get_file(BSTR l, BSTR a, BSTR b) override {
        // The local path l is logged but goes to the store unchanged; only the store folder and
        // name are translated.
        return Pass(L"get_file(" + Text(l) + L"," + Text(a) + L"," + Text(b) + L")",
                    [&] { return m_store->get_file(l, Real(a), Real(b)); });
    }
    HRESULT STDMETHODCALLTYPE put_file(BSTR l, BSTR a, BSTR b) override {
        return Pass(L"put_file(" + Text(l) + L"," + Text(a) + L"," + Text(b) + L")",
                    [&] { return m_store->put_file(l, Real(a), Real(b)); });
    }
    HRESULT STDMETHODCALLTYPE delete_file(BSTR a, BSTR b) override {
        return Pass(L"delete_file(" + Text(a) + L"," + Text(b) + L")",
                    [&] { return m_store->delete_file(Real(a), Real(b)); });
    }
    HRESULT STDMETHODCALLTYPE rename_file(BSTR a, BSTR b, BSTR c) override {
        // The logged line has empty parentheses, so the fail hook can recognise this call by
        // method only. The third argument reaches the store as given, without alias translation,
        // unlike in copy_file.
        return Pass(L"rename_file()", [&] { return m_store->rename_file(Real(a), Real(b), c); });
    }
    HRESULT STDMETHODCALLTYPE copy_file(BSTR a, BSTR b, BSTR c) override {
        return Pass(L"copy_file()", [&] { return m_store->copy_file(Real(a), Real(b), Real(c)); });
    }
    HRESULT STDMETHODCALLTYPE get_file_size(BSTR a, BSTR b, LONG* s) override {
        return Pass(L"get_file_size()", [&] { return m_store->get_file_size(Real(a), Real(b), s); });
    }
    HRESULT STDMETHODCALLTYPE get_xml_attribute(BSTR a, BSTR b, BSTR c, BSTR d, BSTR* v) override {
        return Pass(L"get_xml_attribute(" + Text(a) + L"," + Text(b) + L"," + Text(c) + L"," + Text(d) + L")",
                    [&] { return m_store->get_xml_attribute(Real(a), Real(b), c, d, v); });
    }
    HRESULT STDMETHODCALLTYPE put_xml_attribute(BSTR a, BSTR b, BSTR c, BSTR d, BSTR v) override {
        return Pass(L"put_xml_attribute()",
                    [&] { return m_store->put_xml_attribute(Real(a), Real(b), c, d, v); });
    }
    HRESULT STDMETHODCALLTYPE exists(BSTR a, VARIANT_BOOL* e) override {
        return Pass(L"exists(" + Text(a) + L")", [&] { return m_store->exists(Real(a), e); });
    }
    HRESULT STDMETHODCALLTYPE rename(BSTR a, BSTR b) override {
        return Pass(L"rename(" + Text(a) + L"," + Text(b) + L")",
                    [&] { return m_store->rename(Real(a), Real(b)); });
    }
    HRESULT STDMETHODCALLTYPE get_file_crc(BSTR a, BSTR b, ULONG* c) override {
        return Pass(L"get_file_crc(" + Text(a) + L"," + Text(b) + L")",
                    [&] { return m_store->get_file_crc(Real(a), Real(b), c); });
    }

private:
    // The line is logged before the fail hook runs, so a call that the hook fails still appears in
    // calls though the store never saw it. Only a failing HRESULT stops the call; S_OK or S_FALSE
    // from the hook lets it through, and the store's result is then returned.
    template <class Call>
    HRESULT Pass(std::wstring line, Call call) {
        m_spy.calls.push_back(line);
        if (m_spy.fail) {
            HRESULT hr = m_spy.fail(line);
            if (FAILED(hr)) return hr;
        }
        return call();
    }
    // The store's own spelling of a text that may hold shown names.
    CComBSTR Real(BSTR b) const {
        std::wstring text = Text(b);
        for (const auto& [shown, real] : m_spy.aliases) {
            for (size_t pos = text.find(shown); pos != std::wstring::npos;
                 pos = text.find(shown, pos + real.size()))
                text.replace(pos, shown.size(), real);
        }
        return CComBSTR(text.c_str());
    }
    // Adjusts the results of a successful enumeration step and returns hr unchanged. Results of a
    // failed call, null pointers and variants of another type are left as they are.
    HRESULT Shown(HRESULT hr, VARIANT* name, VARIANT* more, const std::wstring& line) const {
        if (SUCCEEDED(hr) && more && more->vt == VT_BOOL)
            for (const std::wstring& end : m_spy.noMoreAfter)
                if (end == line) more->boolVal = VARIANT_FALSE;
        if (SUCCEEDED(hr) && name && name->vt == VT_BSTR) {
            for (const auto& [shown, real] : m_spy.aliases) {
                // Here the whole name must match, unlike the substring replacement in Real.
                if (Text(name->bstrVal) == real) {
                    // The variant owns its string, so the old one is freed before the new one
                    // takes its place; whoever clears the variant later frees the new one.
                    SysFreeString(name->bstrVal);
                    name->bstrVal = SysAllocString(shown.c_str());
                }
            }
        }
        return hr;
    }

    // Held by reference, so a test can change fail, aliases or noMoreAfter between calls and the
    // next call follows the new settings.
    KrStoreSpy& m_spy;
    CComQIPtr<IKrTemplateStore> m_store;
    CComQIPtr<IKrDalStub> m_stub;
    CComQIPtr<IKrAdapterable> m_adapter;
};

}  // namespace

KrStoreSpy::KrStoreSpy() {
    // The exchange hands back the factory registered before, which is kept in m_real. The lambda
    // reads m_real only when a store is created, and a failure of the real factory is passed on
    // without a spy being made.
    m_real = KrExchangeClass(CLSID_KrTemplateStore, [this](IUnknown** pp) {
        CComPtr<IUnknown> real;
        HRESULT hr = m_real(&real);
        if (FAILED(hr)) return hr;
        *pp = static_cast<IKrTemplateStore*>(new SpyStore(*this, real));
        return S_OK;
    });
}

// Puts the earlier factory back, so stores created from now on are no longer wrapped.
KrStoreSpy::~KrStoreSpy() { KrExchangeClass(CLSID_KrTemplateStore, std::move(m_real)); }

std::vector<std::wstring> KrStoreSpy::CallsOf(const std::wstring& method) const {
    std::vector<std::wstring> found;
    for (const std::wstring& c : calls)
        if (c.compare(0, method.size() + 1, method + L"(") == 0) found.push_back(c);
    return found;
}
