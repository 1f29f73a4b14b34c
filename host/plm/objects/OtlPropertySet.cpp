// Property sets. The information of a stored object or link reads and writes the database on every
// call (so every wrapper of the same object sees the same values) and keeps the transient "*"
// properties in memory; a set without owner (related data, lists, a new object's information)
// keeps everything in memory. Stored values are converted to the type the model gives the
// property; the property "state" of an object is its lifecycle state, as a lookup value.
#include <atlbase.h>

#include <new>
#include <optional>
#include <typeinfo>
#include <vector>

#include "host/com/DispatchHelper.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/objects/OtlValue.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/store/StoreText.h"

namespace {

using kr::store::SameName;

// Serves property reads and writes from two places: the database for plain names of a stored
// owner, and the set's own list for the rest. Each access by name first asks InStore; only on the
// database path is the owner certain to exist, and there it must still be live. Listings put
// stored properties first and those in memory after them. The functions at the end create sets
// behind a tag that ties them to their owner's identity, and give host code shortcuts that fall
// back to the COM interface for a set of another kind.
std::wstring_view NameOf(BSTR b) { return b ? std::wstring_view(b, SysStringLen(b)) : std::wstring_view(); }

class KrPropertySet final : public KrComObject<IKrPropertySet> {
public:
    // Made by KrMakePropertySet only, behind a tag that names the owner it holds.
    explicit KrPropertySet(KrIdentity* owner) : m_owner(owner) {}
    static void* operator new(std::size_t) = delete;
    static void operator delete(void* p) {
        // The tag is copied out first because the memory it lies in may go in the next two lines.
        // Drop comes last: it can free the whole piece, including the bytes this set occupied.
        const KrPieceTag tag = *KrPieceTag::Of(p);
        if (!tag.inPiece) ::operator delete(KrPieceTag::Of(p));
        if (tag.identity) tag.identity->Drop();
    }

    // Scripts (procedures given a property set as a parameter) read and define its properties.
    static const KrDispatchTable<KrPropertySet>& DispatchTable() {
        // Built on the first call and then shared by all sets, so the handlers get the set as self
        // and capture nothing.
        static const auto table =
            KrDispatchTable<KrPropertySet>(L"PropertySet")
                .Method(L"get_property_value", {VT_BSTR},
                        [](KrPropertySet& self, KrDispArgs a, VARIANT* r) {
                            return self.get_property_value(a[0].bstrVal, r);
                        })
                .Method(L"define_property", {VT_BSTR, VT_VARIANT},
                        [](KrPropertySet& self, KrDispArgs a, VARIANT*) {
                            return self.define_property(a[0].bstrVal, &a[1]);
                        })
                .Method(L"is_property_defined", {VT_BSTR}, [](KrPropertySet& self, KrDispArgs a, VARIANT* r) {
                    VARIANT_BOOL defined = VARIANT_FALSE;
                    HRESULT hr = self.is_property_defined(a[0].bstrVal, &defined);
                    r->vt = VT_BOOL;
                    r->boolVal = defined;
                    return hr;
                });
        return table;
    }
    KR_DISPATCH_BY_TABLE(DispatchTable())

    HRESULT STDMETHODCALLTYPE get_number_of_properties(LONG* pCount) override {
        if (pCount == nullptr) return E_POINTER;
        std::vector<kr::store::Property> stored;
        HRESULT hr = Stored(stored);
        // pCount is written only on success; a gone owner leaves the caller's value as it was.
        if (FAILED(hr)) return hr;
        *pCount = static_cast<LONG>(stored.size() + m_memory.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_all_properties(LONG nCount, VARIANT* pValues, VARIANT* pNames) override {
        // One of the two outputs may be null; Put then throws that array away. Only a call that
        // wants neither is refused.
        if (pValues == nullptr && pNames == nullptr) return E_POINTER;
        if (nCount < 0) return E_INVALIDARG;
        std::vector<kr::store::Property> stored;
        HRESULT hr = Stored(stored);
        if (FAILED(hr)) return hr;
        const size_t total = stored.size() + m_memory.size();
        // The caller's count is an upper limit. With 3 stored and 2 in memory, nCount 10 gives
        // arrays of 5, and nCount 2 gives the first two stored ones.
        const size_t n = std::min(static_cast<size_t>(nCount), total);
        SAFEARRAY* values = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(n));
        SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(n));
        if (values == nullptr || names == nullptr) {
            if (values) SafeArrayDestroy(values);
            if (names) SafeArrayDestroy(names);
            return E_OUTOFMEMORY;
        }
        VARIANT* v = nullptr;
        BSTR* b = nullptr;
        SafeArrayAccessData(values, reinterpret_cast<void**>(&v));
        SafeArrayAccessData(names, reinterpret_cast<void**>(&b));
        // hr is still the success from Stored here. The first failed conversion ends the loop, and
        // destroying the arrays below also frees the elements already filled.
        for (size_t i = 0; i < n && SUCCEEDED(hr); ++i) {
            if (i < stored.size()) {
                b[i] = SysAllocString(stored[i].name.c_str());
                hr = KrValueToVariant(stored[i].value, &v[i]);
            } else {
                // Indexes past the stored ones continue in memory: with 3 stored, i = 4 is
                // m_memory[1].
                const Entry& e = m_memory[i - stored.size()];
                b[i] = SysAllocString(e.name.c_str());
                hr = VariantCopy(&v[i], &e.value);
            }
        }
        SafeArrayUnaccessData(values);
        SafeArrayUnaccessData(names);
        if (FAILED(hr)) {
            SafeArrayDestroy(values);
            SafeArrayDestroy(names);
            return hr;
        }
        // From here the arrays belong to the caller's variants, or are destroyed by Put where the
        // caller passed null.
        Put(pValues, VT_ARRAY | VT_VARIANT, values);
        Put(pNames, VT_ARRAY | VT_BSTR, names);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE is_property_defined(BSTR bstrName, VARIANT_BOOL* pDefined) override {
        if (pDefined == nullptr) return E_POINTER;
        *pDefined = VARIANT_FALSE;
        CComVariant value;
        // Reads the value and drops it, so "defined" means exactly that a read would succeed. An
        // object without a lifecycle state therefore has no "state" defined, while a gone owner is
        // reported as an error and not as "not defined".
        HRESULT hr = get_property_value(bstrName, &value);
        if (hr == KR_E_NO_PROPERTY) return S_OK;
        if (FAILED(hr)) return hr;
        *pDefined = VARIANT_TRUE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_property_value(BSTR bstrName, VARIANT* pValue) override {
        return Value(NameOf(bstrName), pValue);
    }

    HRESULT Value(std::wstring_view name, VARIANT* pValue) {
        if (pValue == nullptr) return E_POINTER;
        if (name.empty()) return E_INVALIDARG;
        if (!InStore(name)) {
            const Entry* e = Find(name);
            if (e == nullptr) return KR_E_NO_PROPERTY;
            // The old content is freed, so pValue must arrive as an initialised VARIANT.
            VariantClear(pValue);
            return VariantCopy(pValue, &e->value);
        }
        // While a reader holds the read memo, what it already read of a live owner answers at once.
        if (!IsState(name)) {
            // A hit returns before CheckLive. The state is left out because its answer is a lookup
            // built from the object's record, not a plain property value.
            if (kr::store::Database* db = m_owner->Db()) {
                if (kr::store::ValueView value; db->RememberedLiveValue(m_owner->id, m_owner->link, name, value))
                    return KrValueToVariant(value, pValue);
            }
        }
        HRESULT hr = m_owner->CheckLive();
        if (FAILED(hr)) return hr;
        // Db() may be null for a closed session; the successful CheckLive just before is what
        // allows the dereference.
        kr::store::Database& db = *m_owner->Db();
        if (IsState(name)) return GetState(db, pValue);
        auto value = db.GetProperty(m_owner->id, name);
        if (!value) return KrHresultOf(value.status());
        return KrValueToVariant(*value, pValue);
    }

    HRESULT STDMETHODCALLTYPE define_property(BSTR bstrName, VARIANT* pValue) override {
        if (pValue == nullptr) return E_POINTER;
        const std::wstring_view name = NameOf(bstrName);
        if (name.empty()) return E_INVALIDARG;
        if (!InStore(name)) {
            CComVariant copy;
            // Follows a by-reference variant to its value, as scripts may pass one; a plain copy
            // would keep a pointer into the caller's variable.
            HRESULT hr = VariantCopyInd(&copy, pValue);
            if (FAILED(hr)) return hr;
            // Redefining a name replaces the value in place, so it keeps its position and its
            // first spelling in the listings, and names stay unique under SameName.
            if (Entry* e = Find(name))
                e->value = copy;
            else
                m_memory.push_back({std::wstring(name), copy});
            return S_OK;
        }
        HRESULT hr = m_owner->CheckLive();
        if (FAILED(hr)) return hr;
        kr::store::Database& db = *m_owner->Db();
        if (IsState(name)) return PutState(db, *pValue);
        kr::store::Value value;
        // Without a type from the model, the converter gets nullopt and has only the variant
        // itself to go by.
        hr = KrVariantToValue(*pValue, ModelType(name), value);
        if (FAILED(hr)) return hr;
        return KrHresultOf(db.SetProperty(m_owner->id, name, value));
    }

    HRESULT STDMETHODCALLTYPE delete_property(BSTR bstrName) override {
        const std::wstring_view name = NameOf(bstrName);
        if (name.empty()) return E_INVALIDARG;
        if (!InStore(name)) {
            for (auto it = m_memory.begin(); it != m_memory.end(); ++it) {
                if (SameName(it->name, name)) {
                    // Erasing invalidates the iterator, so the loop must end here; one match is
                    // enough because define_property adds no second entry of the same name.
                    m_memory.erase(it);
                    return S_OK;
                }
            }
            return KR_E_NO_PROPERTY;
        }
        HRESULT hr = m_owner->CheckLive();
        if (FAILED(hr)) return hr;
        // The state is not an ordinary property: it is taken away by setting an empty state name,
        // as PutState does for an empty value.
        if (IsState(name)) return KrHresultOf(m_owner->Db()->SetState(m_owner->id, L""));
        return KrHresultOf(m_owner->Db()->DeleteProperty(m_owner->id, name));
    }

    struct Entry {
        std::wstring name;
        CComVariant value;
    };

    // Every property, stored ones first, as get_all_properties gives them, from one reading.
    HRESULT All(std::vector<Entry>& out) const {
        std::vector<kr::store::Property> stored;
        HRESULT hr = Stored(stored);
        if (FAILED(hr)) return hr;
        out.reserve(stored.size() + m_memory.size());
        for (const kr::store::Property& p : stored) {
            Entry& e = out.emplace_back();
            e.name = p.name;
            // On failure out keeps the entries made so far, so callers must look at the result
            // before using it.
            if (FAILED(hr = KrValueToVariant(p.value, &e.value))) return hr;
        }
        for (const Entry& e : m_memory) out.push_back(e);
        return S_OK;
    }

private:

    // Whether the name is kept in the database (else in this set's memory).
    bool InStore(std::wstring_view name) const {
        // Decided anew on each call, because the identity is shared with the wrapper and its id
        // can change under an existing set. Owner null, id kNoId and names such as "*x" all mean
        // memory.
        return m_owner && m_owner->id != kr::store::kNoId && !KrIsTransientName(name);
    }
    // Needs an owner, so ask InStore first. On a link, "state" is an attribute like any other.
    bool IsState(std::wstring_view name) const { return !m_owner->link && SameName(name, L"state"); }

    // The pointer is good only until m_memory next grows or loses an entry.
    Entry* Find(std::wstring_view name) {
        for (Entry& e : m_memory)
            if (SameName(e.name, name)) return &e;
        return nullptr;
    }

    // The stored properties (none for a set in memory).
    HRESULT Stored(std::vector<kr::store::Property>& out) const {
        // Success with nothing added: a set in memory has no stored part, and callers go on with
        // m_memory alone.
        if (!m_owner || m_owner->id == kr::store::kNoId) return S_OK;
        // The reading answers NotFound (gone) for an owner that is not live.
        kr::store::Database* db = m_owner->Db();
        if (db == nullptr) return KR_E_OBJECT_GONE;
        // The shorter reading is allowed only while the identity is known live, which ends as soon
        // as the database changes.
        auto props = m_owner->IsKnownLive() ? db->GetPropertiesOfLive(m_owner->id) : db->GetProperties(m_owner->id);
        if (!props) return KrHresultOf(props.status());
        out = std::move(props).value();
        return S_OK;
    }

    // Gives the type to convert a new value to, or nullopt when there is no model or it does not
    // define the name for the class. Called after CheckLive, as it uses Db() without a test.
    std::optional<kr::store::ValueType> ModelType(std::wstring_view name) const {
        const kr::store::Model* model = KrCurrentPlatform().Model();
        if (model == nullptr) return std::nullopt;
        // The stored class decides, not a class the object carries for a trial.
        std::wstring storedClass = m_owner->className;
        // Links and objects have separate lookups in the model. If the record cannot be read, the
        // class name carried in memory stands in.
        if (m_owner->link) {
            if (auto rec = m_owner->Db()->GetLink(m_owner->id)) storedClass = rec->linkClass;
            if (const kr::store::PropertyDef* def = model->FindAttribute(storedClass, name)) return def->type;
        } else {
            if (auto rec = m_owner->Db()->GetObject(m_owner->id)) storedClass = rec->className;
            if (const kr::store::PropertyDef* def = model->FindProperty(storedClass, name)) return def->type;
        }
        return std::nullopt;
    }

    HRESULT GetState(kr::store::Database& db, VARIANT* pValue) const {
        auto rec = db.GetObject(m_owner->id);
        if (!rec) return KrHresultOf(rec.status());
        // An object without a state answers like one without the property, which
        // is_property_defined turns into "not defined".
        if (!rec->state) return KR_E_NO_PROPERTY;
        const kr::store::LifecycleState& s = *rec->state;
        VariantClear(pValue);
        pValue->vt = VT_DISPATCH;
        // The variant takes over the pointer KrMakeLookup returns; no reference is added here, and
        // clearing the variant releases it.
        pValue->pdispVal =
            KrMakeLookup(static_cast<ULONG>(s.id), s.displayName.empty() ? s.name : s.displayName);
        return S_OK;
    }

    // A state is given as its lookup, its number or its name; an empty value takes the state away.
    HRESULT PutState(kr::store::Database& db, const VARIANT& value) const {
        // Works on a copy with references resolved, so the type tests below see the real type and
        // not VT_BYREF.
        CComVariant v;
        HRESULT hr = VariantCopyInd(&v, &value);
        if (FAILED(hr)) return hr;
        if (v.vt == VT_EMPTY || v.vt == VT_NULL) return KrHresultOf(db.SetState(m_owner->id, L""));
        // Text is taken as a state name even if it looks like a number: "7" looks for a state
        // named "7", while the integer 7 goes on to the search by number.
        if (v.vt == VT_BSTR) return KrHresultOf(db.SetState(m_owner->id, NameOf(v.bstrVal)));
        ULONG number = 0;
        if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) {
            CComQIPtr<IKrOtlLookup> lookup(v.vt == VT_DISPATCH ? static_cast<IUnknown*>(v.pdispVal)
                                                               : v.punkVal);
            // Also reached for a null interface pointer, since there is nothing to query.
            if (!lookup) return DISP_E_TYPEMISMATCH;
            hr = lookup->get_id(&number);
            if (FAILED(hr)) return hr;
        } else {
            CComVariant n;
            // Accepts the numeric types a script may send; a value that does not fit, such as -1,
            // is reported as a type mismatch.
            if (FAILED(VariantChangeType(&n, &v, 0, VT_UI4))) return DISP_E_TYPEMISMATCH;
            number = n.ulVal;
        }
        // SetState takes a name, so the number is first matched against the database's states; a
        // number that none of them has gives E_INVALIDARG.
        auto states = db.States();
        if (!states) return KrHresultOf(states.status());
        for (const kr::store::LifecycleState& s : *states)
            if (static_cast<ULONG>(s.id) == number) return KrHresultOf(db.SetState(m_owner->id, s.name));
        return E_INVALIDARG;
    }

    // Takes ownership of the array in either case: it moves into the variant, or is destroyed when
    // the caller did not ask for it.
    static void Put(VARIANT* out, VARTYPE vt, SAFEARRAY* array) {
        if (out == nullptr) {
            SafeArrayDestroy(array);
            return;
        }
        VariantClear(out);
        out->vt = vt;
        out->parray = array;
    }

    KrIdentity* m_owner;
    std::vector<Entry> m_memory;
};

}  // namespace

// The room's size is a fixed number in the header, which cannot see this class. A new field that
// outgrows it must stop the build here, or the set would write past the end of its piece.
static_assert(sizeof(KrPropertySet) <= kKrPropertySetRoom && alignof(KrPropertySet) <= alignof(KrPieceTag));

IKrPropertySet* KrMakePropertySet(KrIdentity* owner) {
    // The first set over an owner takes the room in the owner's piece; any other stands alone.
    void* room = owner ? owner->TakeSetRoom() : nullptr;
    const bool inPiece = room != nullptr;
    // Allocates tag and set together and steps over the tag, so KrPieceTag::Of finds it in front
    // of the set in both cases. The deleter frees from the tag's address, not the set's.
    if (!inPiece) room = static_cast<KrPieceTag*>(::operator new(sizeof(KrPieceTag) + sizeof(KrPropertySet))) + 1;
    *KrPieceTag::Of(room) = KrPieceTag{owner, inPiece};
    // Keeps the identity alive as long as the set, even after its wrapper is gone; the Drop in
    // operator delete is the counterpart.
    if (owner) owner->Hold();
    return ::new (room) KrPropertySet(owner);
}

HRESULT KrHostPropertyValues(IKrPropertySet* pSet, std::vector<std::pair<std::wstring, CComVariant>>& out) {
    out.clear();
    auto* set = KrImplOf<KrPropertySet>(pSet);
    // A null pSet ends here too, with out already emptied.
    if (set == nullptr) return S_FALSE;
    std::vector<KrPropertySet::Entry> all;
    HRESULT hr = set->All(all);
    if (FAILED(hr)) return hr;
    out.reserve(all.size());
    for (KrPropertySet::Entry& entry : all) out.emplace_back(std::move(entry.name), entry.value);
    return S_OK;
}

// The return value tells whether the set is one of this host; hr is written only then and carries
// the result of the read itself.
bool KrHostPropertyValue(IKrPropertySet* pSet, std::wstring_view name, VARIANT* pValue, HRESULT& hr) {
    KrPropertySet* set = KrImplOf<KrPropertySet>(pSet);
    if (set == nullptr) return false;
    hr = set->Value(name, pValue);
    return true;
}

HRESULT KrPropertyValueOf(IKrPropertySet* pSet, std::wstring_view name, VARIANT* pValue) {
    HRESULT hr = S_OK;
    if (KrHostPropertyValue(pSet, name, pValue, hr)) return hr;
    // The view need not end in a zero, so the BSTR is made from pointer and length. Unlike the
    // test above, the call below needs a pSet that is not null.
    CComBSTR bstrName(static_cast<int>(name.size()), name.data());
    return pSet->get_property_value(bstrName, pValue);
}

HRESULT KrCopyPropertyValues(IKrPropertySet* pSource, IKrPropertySet* pTarget) {
    if (pSource == nullptr || pTarget == nullptr) return E_POINTER;
    // A set of this host gives its properties with one reading of the database.
    if (auto* source = KrImplOf<KrPropertySet>(pSource)) {
        std::vector<KrPropertySet::Entry> all;
        // All properties are read before the first is defined, so writing to the target cannot
        // disturb the list being walked. The first failure ends the copy, and properties already
        // defined stay on the target.
        HRESULT hr = source->All(all);
        for (size_t i = 0; SUCCEEDED(hr) && i < all.size(); ++i) {
            BSTR name = SysAllocString(all[i].name.c_str());
            if (name == nullptr) return E_OUTOFMEMORY;
            hr = pTarget->define_property(name, &all[i].value);
            SysFreeString(name);
        }
        return hr;
    }
    LONG count = 0;
    HRESULT hr = pSource->get_number_of_properties(&count);
    // An empty source is a success with nothing to copy.
    if (FAILED(hr) || count == 0) return hr;
    VARIANT values, names;
    VariantInit(&values);
    VariantInit(&names);
    hr = pSource->get_all_properties(count, &values, &names);
    // The types are checked before parray is used, since a foreign set may return anything in the
    // two variants.
    if (SUCCEEDED(hr) && (values.vt != (VT_ARRAY | VT_VARIANT) || names.vt != (VT_ARRAY | VT_BSTR))) hr = E_UNEXPECTED;
    for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
        VARIANT value;
        VariantInit(&value);
        BSTR name = nullptr;
        // SafeArrayGetElement hands out copies, so name and value are freed in each round, also
        // after a failure. An array shorter than count makes it fail and ends the loop.
        hr = SafeArrayGetElement(values.parray, &i, &value);
        if (SUCCEEDED(hr)) hr = SafeArrayGetElement(names.parray, &i, &name);
        if (SUCCEEDED(hr)) hr = pTarget->define_property(name, &value);
        SysFreeString(name);
        VariantClear(&value);
    }
    // Clearing the variants destroys the arrays with all their elements; it is reached on success
    // and failure alike.
    VariantClear(&values);
    VariantClear(&names);
    return hr;
}
