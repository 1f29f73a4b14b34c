/*
 * Gives C++ objects late binding by name through a table of members, and offers the matching call
 * from the client's side. Add fills the table, GetIDsOfNames turns a name into a DISPID, and
 * InvokeOn picks the getter, method or setter for that id and puts the arguments in natural order.
 * Run then converts them to the declared types, makes the call and turns failures and exceptions
 * into an EXCEPINFO. KrInvokeByName goes the other way, from a name and arguments in natural order
 * to IDispatch::Invoke. Names are compared in lower case throughout the table.
 */
#include "host/com/DispatchHelper.h"

#include <comdef.h>

#include <algorithm>
#include <cstring>

#include "host/win/kernel/Utf.h"

namespace {

std::wstring Lower(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower) c = KrToLower(c);
    return lower;
}

// Frees the VARIANTs it holds whatever way the call ends.
class VariantVector {
public:
    explicit VariantVector(size_t count) : m_items(count) {
        for (VARIANT& v : m_items) VariantInit(&v);
    }
    ~VariantVector() {
        for (VARIANT& v : m_items) VariantClear(&v);
    }
    // A copy would hold the same BSTRs and object pointers bit for bit, and both destructors would
    // free them.
    VariantVector(const VariantVector&) = delete;
    VariantVector& operator=(const VariantVector&) = delete;
    VARIANT& operator[](size_t i) { return m_items[i]; }
    std::span<VARIANT> Span() { return m_items; }

private:
    std::vector<VARIANT> m_items;
};

bool IsMissing(const VARIANTARG& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

// One argument to its declared type; DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW when it does not convert.
HRESULT Convert(const VARIANTARG& source, VARTYPE type, VARIANT& target) {
    VARIANT direct;
    VariantInit(&direct);
    // Follows a VT_BYREF argument to its value and makes a copy that owns its contents, so
    // clearing the converted argument later does not touch the caller's.
    HRESULT hr = VariantCopyInd(&direct, &source);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    if (type == VT_VARIANT || direct.vt == type) {
        target = direct;  // takes the copy over
        return S_OK;
    }
    // An empty or null argument for an object parameter becomes a null pointer of the declared
    // type. direct owns nothing in this case, so it needs no clearing.
    if ((type == VT_DISPATCH || type == VT_UNKNOWN) && (direct.vt == VT_EMPTY || direct.vt == VT_NULL)) {
        target.vt = type;
        target.punkVal = nullptr;
        return S_OK;
    }
    hr = VariantChangeType(&target, &direct, 0, type);
    VariantClear(&direct);
    if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
    return S_OK;
}

}  // namespace

// The base class is initialised before the members, so KrToUtf8 reads the description before it is
// moved into m_description.
KrDispatchError::KrDispatchError(HRESULT hr, std::wstring description)
    : std::runtime_error(KrToUtf8(description)), m_hr(hr), m_description(std::move(description)) {}

KrDispatchTableBase::KrDispatchTableBase(std::wstring source) : m_source(std::move(source)) {}

void KrDispatchTableBase::Add(std::wstring_view name, KrDispKind kind, std::vector<VARTYPE> params,
                              UINT optional, Call call, DISPID dispid) {
    const std::wstring key = Lower(name);
    auto known = m_ids.find(key);
    // A name already known keeps its id, which is how a getter and a setter come to share one
    // member; dispid counts only at a name's first declaration. DISPID_UNKNOWN asks for the next
    // free number.
    DISPID id = known != m_ids.end() ? known->second : (dispid != DISPID_UNKNOWN ? dispid : m_next);
    if (known == m_ids.end()) {
        if (m_members.count(id)) throw std::logic_error("KrDispatchTable: DISPID declared twice");
        m_ids.emplace(key, id);
        m_members[id].name = std::wstring(name);
        // Keeps automatic ids above the explicit ones: with m_next at 3, an explicit 10 moves it
        // to 11, while a negative id such as -4 leaves it at 3.
        m_next = std::max(m_next, id + 1);
    }
    Member& member = m_members[id];
    Signature sig{std::move(params), 0, std::move(call)};
    // Clamped so that Run can rely on optional <= params.size(): 5 optional of 2 parameters
    // becomes 2. The size is read from sig because params has been moved from.
    sig.optional = std::min<UINT>(optional, static_cast<UINT>(sig.params.size()));
    if (kind == KrDispKind::PropertyPut) {
        if (member.put.call) throw std::logic_error("KrDispatchTable: setter declared twice");
        member.put = std::move(sig);
    } else {
        if (member.call.call) throw std::logic_error("KrDispatchTable: member declared twice");
        member.callKind = kind;
        member.call = std::move(sig);
    }
}

DISPID KrDispatchTableBase::Find(std::wstring_view name) const {
    auto it = m_ids.find(Lower(name));
    return it == m_ids.end() ? DISPID_UNKNOWN : it->second;
}

std::wstring KrDispatchTableBase::NameOf(DISPID id) const {
    auto it = m_members.find(id);
    return it == m_members.end() ? std::wstring() : it->second.name;
}

HRESULT KrDispatchTableBase::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                           DISPID* rgDispId) const {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (cNames == 0) return S_OK;
    if (rgszNames == nullptr || rgDispId == nullptr) return E_POINTER;
    // Names after the first one name arguments, which no member here takes by name.
    for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
    if (rgszNames[0] != nullptr) rgDispId[0] = Find(rgszNames[0]);
    // With further names the call fails as a whole, yet rgDispId[0] still holds the member's id if
    // the first name was found.
    return rgDispId[0] != DISPID_UNKNOWN && cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT KrDispatchTableBase::InvokeOn(void* self, DISPID dispIdMember, REFIID riid, WORD wFlags,
                                      DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                      UINT* puArgErr) const {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    auto found = m_members.find(dispIdMember);
    if (found == m_members.end()) return DISP_E_MEMBERNOTFOUND;
    const Member& member = found->second;

    DISPPARAMS none{};
    const DISPPARAMS& params = pDispParams ? *pDispParams : none;
    if (params.cArgs > 0 && params.rgvarg == nullptr) return E_INVALIDARG;
    if (params.cNamedArgs > params.cArgs || (params.cNamedArgs > 0 && params.rgdispidNamedArgs == nullptr))
        return E_INVALIDARG;

    const Signature* sig = nullptr;
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!member.put.call) return DISP_E_MEMBERNOTFOUND;
        // A put has to mark its value as the one named argument, DISPID_PROPERTYPUT; index
        // arguments stay unnamed.
        if (params.cNamedArgs == 0) return DISP_E_PARAMNOTOPTIONAL;
        if (params.cNamedArgs != 1 || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
        sig = &member.put;
    } else {
        if (params.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        if (!member.call.call) return DISP_E_MEMBERNOTFOUND;
        // A property may also be called with the method flag, but a method does not answer to a
        // plain property get. Callers that set both flags reach either kind.
        const WORD accepted = member.callKind == KrDispKind::PropertyGet
                                  ? (DISPATCH_METHOD | DISPATCH_PROPERTYGET)
                                  : DISPATCH_METHOD;
        if ((wFlags & accepted) == 0) return DISP_E_MEMBERNOTFOUND;
        sig = &member.call;
    }

    // rgvarg holds the arguments last first; a put's value (the named argument) comes first of all,
    // so reversing the whole array gives the index arguments and then the value.
    std::vector<VARIANTARG> natural(params.rgvarg, params.rgvarg + params.cArgs);
    // Setting item (2, 3) to 9 arrives as 9, 3, 2 and becomes 2, 3, 9. The elements are bitwise
    // copies that stay the caller's, so they are not cleared here.
    std::reverse(natural.begin(), natural.end());
    return Run(*sig, self, natural, params.cArgs, pVarResult, pExcepInfo, puArgErr);
}

HRESULT KrDispatchTableBase::Run(const Signature& sig, void* self, std::span<const VARIANTARG> natural,
                                 UINT cArgs, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                 UINT* puArgErr) const {
    const size_t declared = sig.params.size();
    // With 3 declared and 1 optional, 2 or 3 arguments pass and 1 fails, as 1 + 1 < 3. Adding
    // instead of subtracting keeps the unsigned values from wrapping.
    if (natural.size() > declared || natural.size() + sig.optional < declared) return DISP_E_BADPARAMCOUNT;

    VariantVector args(declared);
    for (size_t i = 0; i < declared; ++i) {
        const bool optional = i + sig.optional >= declared;
        // Arguments left out and those passed as missing look the same to the member: it gets a
        // slot for every declared parameter, with DISP_E_PARAMNOTFOUND in the absent ones.
        if (i >= natural.size() || (optional && IsMissing(natural[i]))) {
            args[i].vt = VT_ERROR;
            args[i].scode = DISP_E_PARAMNOTFOUND;
            continue;
        }
        HRESULT hr = Convert(natural[i], sig.params[i], args[i]);
        if (FAILED(hr)) {
            // Reported as an index into the caller's reversed rgvarg: with 3 arguments, the first
            // in natural order is number 2.
            if (puArgErr) *puArgErr = static_cast<UINT>(cArgs - 1 - i);
            return hr;
        }
    }

    VARIANT result;
    VariantInit(&result);
    HRESULT hr = S_OK;
    std::wstring description;
    // No exception of the member may cross the COM boundary, so each becomes a code and a text.
    // KrDispatchError is a std::runtime_error and must be caught before std::exception, or its own
    // code would be lost to E_FAIL.
    try {
        hr = sig.call(self, args.Span(), &result);
        if (FAILED(hr)) description = _com_error(hr).ErrorMessage();
    } catch (const KrDispatchError& e) {
        hr = e.Error();
        description = e.Description();
    } catch (const _com_error& e) {
        hr = e.Error();
        _bstr_t text = e.Description();
        description = text.length() ? static_cast<const wchar_t*>(text) : e.ErrorMessage();
    } catch (const std::exception& e) {
        hr = E_FAIL;
        description = KrFromUtf8(e.what());
    } catch (...) {
        hr = E_UNEXPECTED;
        description = L"unknown exception";
    }
    if (FAILED(hr)) {
        VariantClear(&result);
        return Fail(hr, description, pExcepInfo);
    }
    // The old content of *pVarResult is overwritten, not freed, so the caller has to pass an empty
    // VARIANT.
    if (pVarResult)
        *pVarResult = result;  // hands the value over
    else
        VariantClear(&result);
    return S_OK;
}

HRESULT KrDispatchTableBase::Fail(HRESULT scode, const std::wstring& description,
                                  EXCEPINFO* pExcepInfo) const {
    if (pExcepInfo) {
        std::memset(pExcepInfo, 0, sizeof(*pExcepInfo));
        pExcepInfo->scode = scode;
        pExcepInfo->bstrSource = SysAllocString(m_source.c_str());
        pExcepInfo->bstrDescription = SysAllocString(description.c_str());
    }
    // The member's own code travels only in scode; a caller that passes no EXCEPINFO learns just
    // that the call failed.
    return DISP_E_EXCEPTION;
}

// Frees the strings that Fail allocated for the caller. The zeroing afterwards lets the structure
// be used or cleared again without freeing them twice.
void KrClearExcepInfo(EXCEPINFO* pExcepInfo) {
    if (pExcepInfo == nullptr) return;
    SysFreeString(pExcepInfo->bstrSource);
    SysFreeString(pExcepInfo->bstrDescription);
    SysFreeString(pExcepInfo->bstrHelpFile);
    std::memset(pExcepInfo, 0, sizeof(*pExcepInfo));
}

HRESULT KrInvokeByName(IDispatch* pDispatch, const wchar_t* name, WORD flags, std::span<VARIANT> args,
                       VARIANT* result, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    // Done before the first return, so the caller may pass the structure to KrClearExcepInfo
    // whatever the outcome. Strings from an earlier call must be freed beforehand.
    if (pExcepInfo) std::memset(pExcepInfo, 0, sizeof(*pExcepInfo));
    if (pDispatch == nullptr || name == nullptr) return E_POINTER;
    // Invoke may write over the result without freeing it, as Run does. The VARIANT must therefore
    // have been initialised by the caller.
    if (result) VariantClear(result);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = pDispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;

    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // A put takes its value from the last element of args, which reversing moves to the front,
    // where the named argument belongs: 2, 9 is sent as 9, 2 with one name.
    if (put && args.empty()) return DISP_E_BADPARAMCOUNT;
    // Bitwise copies: the arguments stay the caller's.
    std::vector<VARIANTARG> reversed(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), put ? &named : nullptr, static_cast<UINT>(reversed.size()),
                      put ? 1u : 0u};
    // Stands in when the caller wants no details, so that the strings the callee allocates are
    // still freed below.
    EXCEPINFO local{};
    UINT argErr = 0;
    hr = pDispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                           pExcepInfo ? pExcepInfo : &local, puArgErr ? puArgErr : &argErr);
    KrClearExcepInfo(&local);
    return hr;
}

HRESULT KrInvokeByName(IDispatch* pDispatch, const wchar_t* name, WORD flags, std::span<VARIANT> args,
                       VARIANT* result) {
    return KrInvokeByName(pDispatch, name, flags, args, result, nullptr, nullptr);
}
