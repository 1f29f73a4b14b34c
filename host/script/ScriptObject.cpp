/*
 * Gives a script value to the host as an IDispatch and takes it back again. The value itself stays
 * in a table in the engine's heap stash, and the COM object holds the shared heap and the slot of
 * its entry. A host call goes through GetIDsOfNames, which hands out DISPIDs that belong to that
 * one object, and then Invoke, which enters the engine under duk_safe_call so that a script error
 * comes back as a return code. KrWrapScriptObject fills the slot before the object exists, and the
 * object's destructor empties it.
 */
#include "host/script/ScriptObject.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/com/ComObject.h"
#include "host/script/ScriptError.h"
#include "host/script/ScriptHeap.h"
#include "host/script/ScriptText.h"
#include "host/script/ScriptValues.h"

namespace {

constexpr const char* kValues = "krValues";  // in the heap stash: slot -> value

// How a script object is recognised when it comes back: the engine and the slot of its value.
struct IKrScriptValue : public IUnknown {
    virtual KrScriptHeap* STDMETHODCALLTYPE GetHeap() = 0;
    virtual uint32_t STDMETHODCALLTYPE GetSlot() = 0;

protected:
    // Protected and not virtual, so nobody can delete an object through this interface; its life
    // ends through Release.
    ~IKrScriptValue() = default;
};

}  // namespace

KR_DEFINE_IID(IKrScriptValue, "6E0D3B7A-91C4-4B52-A8F3-2D7C5E1B9A40");

namespace {

// Leaves the slot table on top of the stack, made on first use. The engine's collector treats the
// stash as reachable, so a value lives at least as long as its entry here.
void PushValues(duk_context* ctx) {
    duk_push_heap_stash(ctx);
    if (!duk_get_prop_string(ctx, -1, kValues)) {
        // A failed lookup still pushes undefined, which has to go before the new table takes its
        // place.
        duk_pop(ctx);
        duk_push_object(ctx);
        // Storing uses up one reference to the table; the copy stays on the stack as the result.
        duk_dup_top(ctx);
        duk_put_prop_string(ctx, -3, kValues);
    }
    duk_remove(ctx, -2);
}

class KrScriptObject final : public KrComObject<IDispatch, IKrScriptValue> {
public:
    KrScriptObject(std::shared_ptr<KrScriptHeap> heap, uint32_t slot)
        : m_heap(std::move(heap)), m_slot(slot) {}

    // Lends the pointer without a reference. KrPushScriptObjectOf just compares it.
    KrScriptHeap* STDMETHODCALLTYPE GetHeap() override { return m_heap.get(); }
    uint32_t STDMETHODCALLTYPE GetSlot() override { return m_slot; }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                            DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                     UINT* puArgErr) override;

private:
    ~KrScriptObject() override;

    // What Invoke and InvokeInEngine exchange, since duk_safe_call passes a single pointer. The
    // strings belong to Invoke's frame, outside the protected call, so they are destroyed properly
    // even when an engine error leaves InvokeInEngine early.
    struct Call {
        KrScriptObject* self;
        DISPID id;
        WORD flags;
        const DISPPARAMS* params;
        std::string key;  // the member's name as the engine spells it
        VARIANT result;
        HRESULT hr = S_OK;
        // Index into rgvarg, so counted from the last argument.
        UINT argErr = 0;
        std::wstring error;
    };
    static duk_ret_t HasName(duk_context* ctx, void* udata);
    static duk_ret_t InvokeInEngine(duk_context* ctx, void* udata);
    static duk_ret_t Forget(duk_context* ctx, void* udata);
    void PushValue(duk_context* ctx) const;
    bool PushArgs(duk_context* ctx, Call& call, UINT from) const;

    std::shared_ptr<KrScriptHeap> m_heap;
    uint32_t m_slot;
    // Keyed by exact spelling. It grows together with m_names and neither loses an entry, so an id
    // once given stays valid for the object's life.
    std::unordered_map<std::wstring, DISPID> m_ids;
    std::vector<std::wstring> m_names;  // DISPID - 1
};

// Deleting a property can raise an engine error, hence the protected call, whose one result or
// error is popped. m_heap is released after this body, so the engine still exists here even when
// this object was its last owner.
KrScriptObject::~KrScriptObject() {
    duk_safe_call(m_heap->Ctx(), &KrScriptObject::Forget, this, 0, 1);
    duk_pop(m_heap->Ctx());
}

duk_ret_t KrScriptObject::Forget(duk_context* ctx, void* udata) {
    PushValues(ctx);
    duk_del_prop_index(ctx, -1, static_cast<KrScriptObject*>(udata)->m_slot);
    return 0;
}

void KrScriptObject::PushValue(duk_context* ctx) const {
    PushValues(ctx);
    duk_get_prop_index(ctx, -1, m_slot);
    duk_remove(ctx, -2);
}

struct NameQuery {
    KrScriptObject* self;
    const std::string* name;
};

// Inherited properties count too, because duk_has_prop follows the prototype chain. The object
// test comes first since duk_has_prop raises an error on anything else.
duk_ret_t KrScriptObject::HasName(duk_context* ctx, void* udata) {
    auto* query = static_cast<NameQuery*>(udata);
    query->self->PushValue(ctx);
    duk_push_lstring(ctx, query->name->data(), query->name->size());
    duk_push_boolean(ctx, duk_is_object(ctx, -2) && duk_has_prop(ctx, -2));
    return 1;
}

// Asks the engine once for each spelling it finds and answers from m_ids after that. An id stands
// for a name, not for a property: if the script deletes the property later, the id still reaches
// Invoke, which looks the name up afresh.
HRESULT KrScriptObject::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (cNames == 0) return S_OK;
    if (rgszNames == nullptr || rgDispId == nullptr || rgszNames[0] == nullptr) return E_POINTER;
    for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
    std::wstring name = rgszNames[0];
    auto known = m_ids.find(name);
    if (known == m_ids.end()) {
        std::string engineName = KrToScriptString(name);
        NameQuery query{this, &engineName};
        duk_context* ctx = m_heap->Ctx();
        // An engine error during the lookup counts as an unknown name. The flag is read before the
        // pop removes it.
        bool has = duk_safe_call(ctx, &KrScriptObject::HasName, &query, 0, 1) == DUK_EXEC_SUCCESS &&
                   duk_get_boolean(ctx, -1);
        duk_pop(ctx);
        if (!has) return DISP_E_UNKNOWNNAME;
        m_names.push_back(name);
        // The size after the push is the id: the first name gets 1 and sits in m_names[0]. Ids
        // therefore never meet DISPID_VALUE, which is 0.
        known = m_ids.emplace(name, static_cast<DISPID>(m_names.size())).first;
    }
    rgDispId[0] = known->second;
    // Names after the first would be argument names, which are not supported; their ids stay
    // DISPID_UNKNOWN.
    return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

// With three arguments and `from` 0 it pushes rgvarg[2], [1], [0], so the script sees them in
// natural order. The test runs before the decrement, so an unsigned i of 0 ends the loop.
bool KrScriptObject::PushArgs(duk_context* ctx, Call& call, UINT from) const {
    const UINT count = call.params ? call.params->cArgs : 0;
    // rgvarg holds the arguments last first; `from` skips a property put's value.
    for (UINT i = count; i-- > from;) {
        if (!KrPushVariant(ctx, call.params->rgvarg[i], call.error)) {
            call.hr = DISP_E_TYPEMISMATCH;
            call.argErr = i;
            return false;
        }
    }
    return true;
}

// Runs inside the protected call. Refusals are noted in call.hr and return normally; errors raised
// by the script leave through duk_safe_call instead.
duk_ret_t KrScriptObject::InvokeInEngine(duk_context* ctx, void* udata) {
    auto& call = *static_cast<Call*>(udata);
    const KrScriptObject& self = *call.self;
    self.PushValue(ctx);
    // An absolute index, which stays right while keys and arguments pile up above the value.
    const duk_idx_t value = duk_get_top_index(ctx);
    const UINT count = call.params ? call.params->cArgs : 0;
    if (call.id == DISPID_VALUE) {
        // A caller may set the method and property-get flags together. A function is then called,
        // and anything else falls through to the read.
        if ((call.flags & DISPATCH_METHOD) && duk_is_callable(ctx, value)) {
            duk_dup(ctx, value);
            if (!self.PushArgs(ctx, call, 0)) return 0;
            duk_call(ctx, static_cast<duk_idx_t>(count));
        } else if (call.flags & DISPATCH_PROPERTYGET) {
            duk_dup(ctx, value);
            // The safe variant turns an error thrown by the value's own toString into text instead
            // of raising it.
            duk_safe_to_string(ctx, -1);
        } else {
            call.hr = DISP_E_MEMBERNOTFOUND;
            return 0;
        }
    } else {
        duk_push_lstring(ctx, call.key.data(), call.key.size());
        if (call.flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (count == 0) {
                call.hr = DISP_E_BADPARAMCOUNT;
                return 0;
            }
            // A put carries its new value in rgvarg[0]. The key already lies below it, and
            // duk_put_prop takes both.
            if (!KrPushVariant(ctx, call.params->rgvarg[0], call.error)) {
                call.hr = DISP_E_TYPEMISMATCH;
                return 0;
            }
            duk_put_prop(ctx, value);
            return 0;
        }
        // The lookup uses up one key, so the stack becomes value, key, member. Once the member is
        // popped, duk_call_prop finds the key below the arguments and calls with the value as
        // `this`.
        duk_dup_top(ctx);
        duk_get_prop(ctx, value);
        if ((call.flags & DISPATCH_METHOD) && duk_is_callable(ctx, -1)) {
            duk_pop(ctx);  // the key stays for the call
            if (!self.PushArgs(ctx, call, 0)) return 0;
            duk_call_prop(ctx, value, static_cast<duk_idx_t>(count));
        } else if (!(call.flags & DISPATCH_PROPERTYGET)) {
            call.hr = DISP_E_MEMBERNOTFOUND;
            return 0;
        }
    }
    if (!KrGetVariant(ctx, -1, &call.result, call.error)) call.hr = DISP_E_TYPEMISMATCH;
    return 0;
}

HRESULT KrScriptObject::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                               VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (dispIdMember != DISPID_VALUE &&
        (dispIdMember < 1 || static_cast<size_t>(dispIdMember) > m_names.size()))
        return DISP_E_MEMBERNOTFOUND;
    if (pDispParams && pDispParams->cArgs > 0 && pDispParams->rgvarg == nullptr) return E_INVALIDARG;
    const bool put = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // By COM convention a property put names its value argument, so one named argument is accepted
    // there and none elsewhere.
    if (pDispParams && pDispParams->cNamedArgs > (put ? 1u : 0u)) return DISP_E_NONAMEDARGS;

    std::shared_ptr<KrScriptHeap> heap = m_heap;  // the call may release this object
    duk_context* ctx = heap->Ctx();
    Call call{this, dispIdMember, wFlags, pDispParams, {}, {}};
    if (dispIdMember != DISPID_VALUE)
        call.key = KrToScriptString(m_names[static_cast<size_t>(dispIdMember - 1)]);
    // Makes VariantClear valid on the paths where the engine fails before it writes a result.
    VariantInit(&call.result);
    HRESULT hr = S_OK;
    {
        KrScriptHeap::Run run(*heap);
        if (duk_safe_call(ctx, &KrScriptObject::InvokeInEngine, &call, 0, 1) != DUK_EXEC_SUCCESS) {
            KrScriptError error = KrDescribeScriptError(ctx, -1);
            error.hr = heap->Stopped() != KrScriptHeap::Stop::None ? HRESULT_FROM_WIN32(ERROR_TIMEOUT)
                       : heap->MemoryRefused()                     ? E_OUTOFMEMORY
                                                                   : DISP_E_EXCEPTION;
            hr = KrReportScriptError(error);
            if (pExcepInfo) {
                *pExcepInfo = EXCEPINFO{};
                pExcepInfo->scode = hr;
                pExcepInfo->bstrSource = SysAllocString(L"ScriptHost");
                pExcepInfo->bstrDescription = SysAllocString(KrLastScriptErrorRecord().text.c_str());
            }
            // COM callers look into EXCEPINFO only for this code, so the more exact HRESULT, such
            // as a timeout, travels in scode.
            hr = DISP_E_EXCEPTION;
        } else {
            hr = call.hr;
        }
        duk_pop(ctx);
    }
    if (FAILED(hr)) {
        VariantClear(&call.result);
        if (hr == DISP_E_TYPEMISMATCH && puArgErr) *puArgErr = call.argErr;
        return hr;
    }
    // The plain copy hands over the string or reference inside, so call.result must not be cleared
    // here. What pVarResult held before is overwritten, not freed.
    if (pVarResult)
        *pVarResult = call.result;
    else
        VariantClear(&call.result);
    return S_OK;
}

struct Wrap {
    duk_idx_t idx;
    uint32_t slot;
};

// wrap->idx has to be absolute, because PushValues moves whatever a relative index would mean.
duk_ret_t StoreValue(duk_context* ctx, void* udata) {
    auto* wrap = static_cast<Wrap*>(udata);
    PushValues(ctx);
    duk_dup(ctx, wrap->idx);
    duk_put_prop_index(ctx, -2, wrap->slot);
    return 0;
}

}  // namespace

// lock() fails once nobody owns the heap any more, and then there is no engine to keep alive.
// Wrapping one value twice gives two COM objects that both turn back into that same value.
IDispatch* KrWrapScriptObject(duk_context* ctx, duk_idx_t idx) {
    KrScriptHeap& heap = KrScriptHeap::Of(ctx);
    std::shared_ptr<KrScriptHeap> owner = heap.Self().lock();
    if (!owner) return nullptr;
    static_assert(sizeof(uint32_t) <= sizeof(duk_uarridx_t));
    Wrap wrap{duk_normalize_index(ctx, idx), heap.NewSlot()};
    // On failure no object has been made yet, so the error is popped and the caller's stack is as
    // it was.
    if (duk_safe_call(ctx, StoreValue, &wrap, 0, 1) != DUK_EXEC_SUCCESS) {
        duk_pop(ctx);
        return nullptr;
    }
    duk_pop(ctx);
    return new KrScriptObject(std::move(owner), wrap.slot);
}

// QueryInterface for the private interface tells these objects from other IDispatch
// implementations. A value of another engine answers false with nothing pushed, and KrPushVariant
// then passes it on as a host object. object must not be null.
bool KrPushScriptObjectOf(duk_context* ctx, IDispatch* object) {
    IKrScriptValue* value = nullptr;
    if (FAILED(object->QueryInterface(__uuidof(IKrScriptValue), reinterpret_cast<void**>(&value))))
        return false;
    const bool same = value->GetHeap() == &KrScriptHeap::Of(ctx);
    if (same) {
        PushValues(ctx);
        duk_get_prop_index(ctx, -1, value->GetSlot());
        duk_remove(ctx, -2);
    }
    value->Release();
    return same;
}
