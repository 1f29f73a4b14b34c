// Late binding by name for the host's objects, and calling by name on any IDispatch.
//
// An object that scripts or late-bound callers see describes its members once, in a table per class,
// and forwards IDispatch::GetIDsOfNames/Invoke to it:
//
//   const KrDispatchTable<KrFoo>& KrFoo::DispatchTable() {
//       static const auto table = KrDispatchTable<KrFoo>(L"Foo")
//           .Get(L"name", [](KrFoo& self, KrDispArgs, VARIANT* r) { return self.get_name(r); })
//           .Put(L"name", VT_BSTR, [](KrFoo& self, KrDispArgs a, VARIANT*) { return self.put(a[0]); })
//           .Method(L"add", {VT_I4, VT_I4}, [](KrFoo&, KrDispArgs a, VARIANT* r) { ... });
//       return table;
//   }
//   class KrFoo : public KrComObject<IKrFoo> {
//   public:
//       KR_DISPATCH_BY_TABLE(DispatchTable())
//       ...
//   };
//
// What the table does, as COM late binding does it:
// - names match without regard to case; each name gets one DISPID (a getter and a setter of the same
//   name share it), numbered 1, 2, ... in the order the names are first declared, unless given;
// - a getter answers DISPATCH_PROPERTYGET and DISPATCH_METHOD; a method answers DISPATCH_METHOD only;
//   a setter answers DISPATCH_PROPERTYPUT(REF) with the value as the named argument DISPID_PROPERTYPUT;
// - callables get their arguments in natural order (first argument first; for a setter any index
//   arguments, then the value), each already converted with VariantChangeType to the declared type
//   (VT_VARIANT: passed as given, references resolved); a wrong count answers DISP_E_BADPARAMCOUNT, an
//   argument that does not convert DISP_E_TYPEMISMATCH (or DISP_E_OVERFLOW) with *puArgErr its index
//   in rgvarg; VT_EMPTY and VT_NULL convert to a null VT_DISPATCH/VT_UNKNOWN;
// - declared optional arguments that were left out arrive as VT_ERROR/DISP_E_PARAMNOTFOUND;
// - the result VARIANT handed to a callable is never null and starts VT_EMPTY;
// - a callable that fails (returns a failed HRESULT, throws KrDispatchError, _com_error or any other
//   exception) makes Invoke answer DISP_E_EXCEPTION, with EXCEPINFO's scode, source and description
//   filled when the caller passed one.
#pragma once

#include <oleauto.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Arguments in natural order, converted to the declared types.
using KrDispArgs = std::span<VARIANT>;

// Thrown by a member to fail with its own HRESULT and a description for EXCEPINFO.
class KrDispatchError : public std::runtime_error {
public:
    KrDispatchError(HRESULT hr, std::wstring description);
    HRESULT Error() const noexcept { return m_hr; }
    const std::wstring& Description() const noexcept { return m_description; }

private:
    HRESULT m_hr;
    std::wstring m_description;
};

enum class KrDispKind : unsigned char { Method, PropertyGet, PropertyPut };

// The class-independent part of a table; objects use KrDispatchTable<T>.
class KrDispatchTableBase {
public:
    using Call = std::function<HRESULT(void* self, KrDispArgs args, VARIANT* result)>;

    // Source named in EXCEPINFO ("Foo").
    explicit KrDispatchTableBase(std::wstring source);

    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) const;
    HRESULT InvokeOn(void* self, DISPID dispIdMember, REFIID riid, WORD wFlags, DISPPARAMS* pDispParams,
                     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) const;

    // The DISPID of a name, DISPID_UNKNOWN when the table has none.
    DISPID Find(std::wstring_view name) const;
    // The declared name of a DISPID (empty when none).
    std::wstring NameOf(DISPID id) const;

protected:
    // params: declared argument types (for a setter: the index arguments, then the value);
    // optional: how many trailing arguments may be left out. dispid: DISPID_UNKNOWN to number it.
    void Add(std::wstring_view name, KrDispKind kind, std::vector<VARTYPE> params, UINT optional, Call call,
             DISPID dispid);

private:
    struct Signature {
        std::vector<VARTYPE> params;
        UINT optional = 0;
        Call call;
    };
    struct Member {
        std::wstring name;
        KrDispKind callKind = KrDispKind::Method;  // of `call`: Method or PropertyGet
        Signature call;                            // method or getter (empty when none)
        Signature put;                             // setter (empty when none)
    };

    HRESULT Run(const Signature& sig, void* self, std::span<const VARIANTARG> natural, UINT cArgs,
                VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) const;
    HRESULT Fail(HRESULT scode, const std::wstring& description, EXCEPINFO* pExcepInfo) const;

    std::wstring m_source;
    std::map<DISPID, Member> m_members;
    std::unordered_map<std::wstring, DISPID> m_ids;  // by lower-case name
    DISPID m_next = 1;
};

template <class T>
class KrDispatchTable : public KrDispatchTableBase {
public:
    using TypedCall = std::function<HRESULT(T& self, KrDispArgs args, VARIANT* result)>;

    explicit KrDispatchTable(std::wstring source) : KrDispatchTableBase(std::move(source)) {}

    KrDispatchTable& Method(std::wstring_view name, std::initializer_list<VARTYPE> params, TypedCall call,
                            UINT optional = 0, DISPID dispid = DISPID_UNKNOWN) {
        Add(name, KrDispKind::Method, params, optional, Wrap(std::move(call)), dispid);
        return *this;
    }
    // A property read; params are index arguments (usually none).
    KrDispatchTable& Get(std::wstring_view name, TypedCall call, std::initializer_list<VARTYPE> params = {},
                         DISPID dispid = DISPID_UNKNOWN) {
        Add(name, KrDispKind::PropertyGet, params, 0, Wrap(std::move(call)), dispid);
        return *this;
    }
    // A property write of a value of type `type`; the value is the last argument the call gets.
    KrDispatchTable& Put(std::wstring_view name, VARTYPE type, TypedCall call,
                         std::initializer_list<VARTYPE> index = {}, DISPID dispid = DISPID_UNKNOWN) {
        std::vector<VARTYPE> params(index);
        params.push_back(type);
        Add(name, KrDispKind::PropertyPut, std::move(params), 0, Wrap(std::move(call)), dispid);
        return *this;
    }

    HRESULT Invoke(T& self, DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) const {
        return InvokeOn(&self, dispIdMember, riid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
    }

private:
    static Call Wrap(TypedCall call) {
        return [call = std::move(call)](void* self, KrDispArgs args, VARIANT* result) {
            return call(*static_cast<T*>(self), args, result);
        };
    }
};

// Declares the two IDispatch overrides of a class forwarding to its table.
#define KR_DISPATCH_BY_TABLE(table)                                                                         \
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,       \
                                            DISPID* rgDispId) override {                                    \
        return (table).GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);                              \
    }                                                                                                       \
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,              \
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,   \
                                     UINT* puArgErr) override {                                             \
        return (table).Invoke(*this, dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, \
                              puArgErr);                                                                    \
    }

// Calls a member of any IDispatch by name: looks the name up with GetIDsOfNames and invokes it with
// args in natural order (first argument first; they are not changed or freed). For
// DISPATCH_PROPERTYPUT(REF) the last argument is the value and goes as the named argument
// DISPID_PROPERTYPUT. result may be null; it is cleared first, so it must be initialised. Answers
// GetIDsOfNames' or Invoke's HRESULT; E_POINTER for a null object or name.
HRESULT KrInvokeByName(IDispatch* pDispatch, const wchar_t* name, WORD flags, std::span<VARIANT> args,
                       VARIANT* result);
// The same, handing out what the object put in EXCEPINFO (the caller frees its strings, for instance
// with KrClearExcepInfo); without it those strings are freed here.
HRESULT KrInvokeByName(IDispatch* pDispatch, const wchar_t* name, WORD flags, std::span<VARIANT> args,
                       VARIANT* result, EXCEPINFO* pExcepInfo, UINT* puArgErr = nullptr);

// Frees the strings of an EXCEPINFO (running its deferred fill-in first is not needed: the host
// never defers) and zeroes it.
void KrClearExcepInfo(EXCEPINFO* pExcepInfo);
