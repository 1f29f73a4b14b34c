// _variant_t: a VARIANT that copies deeply, converts through VariantChangeType and throws
// _com_error on failure.
#include <comdef.h>

#include <cstring>
#include <limits>

// A _variant_t is passed wherever a VARIANT* is asked for.
static_assert(sizeof(_variant_t) == sizeof(VARIANT));

namespace {

// Success codes other than S_OK pass through; a failed HRESULT leaves as an exception, so the code
// after a Check can rely on the call having worked.
void Check(HRESULT hr) { _com_util::CheckError(hr); }

// Both bounds are included: 2147483647 fits, 2147483648 does not. The parameter is 64 bits wide so
// that a native long arrives here uncut.
bool FitsInt32(long long v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

// The value that stands for an omitted optional argument in an Automation call: an error code
// under VT_ERROR, not an empty variant.
_variant_t vtMissing(DISP_E_PARAMNOTFOUND, VT_ERROR);

// VariantCopy clears its destination before it writes, so the fields must be initialised first;
// otherwise it would try to release whatever garbage they hold.
_variant_t::_variant_t(const VARIANT& varSrc) {
    ::VariantInit(this);
    Check(::VariantCopy(this, &varSrc));
}

_variant_t::_variant_t(const VARIANT* pSrc) {
    ::VariantInit(this);
    // A null pointer is an error here, not an empty variant.
    if (pSrc == nullptr) _com_issue_error(E_POINTER);
    Check(::VariantCopy(this, pSrc));
}

_variant_t::_variant_t(const _variant_t& varSrc) {
    ::VariantInit(this);
    Check(::VariantCopy(this, &varSrc));
}

_variant_t::_variant_t(_variant_t&& varSrc) noexcept {
    // The bits move over together with ownership of any string, array or interface reference. The
    // source is then reinitialised, not cleared: clearing would release what this object now owns,
    // and leaving it as it was would release it twice.
    std::memcpy(static_cast<VARIANT*>(this), static_cast<const VARIANT*>(&varSrc), sizeof(VARIANT));
    ::VariantInit(&varSrc);
}

_variant_t::_variant_t(VARIANT& varSrc, bool fCopy) {
    ::VariantInit(this);
    if (fCopy) {
        Check(::VariantCopy(this, &varSrc));
    } else {
        // Without fCopy this object takes over the caller's resources. Resetting the tag alone is
        // enough, since VariantClear releases nothing for VT_EMPTY, whatever the other fields
        // still hold.
        std::memcpy(static_cast<VARIANT*>(this), &varSrc, sizeof(VARIANT));
        varSrc.vt = VT_EMPTY;
    }
}

_variant_t::_variant_t(short sSrc, VARTYPE vtSrc) {
    ::VariantInit(this);
    if (vtSrc != VT_I2 && vtSrc != VT_BOOL) _com_issue_error(E_INVALIDARG);
    vt = vtSrc;
    // Any nonzero value becomes VARIANT_TRUE, which is -1, so a source of 5 is stored as -1 and
    // not as 5.
    if (vtSrc == VT_BOOL)
        boolVal = sSrc ? VARIANT_TRUE : VARIANT_FALSE;
    else
        iVal = sSrc;
}

_variant_t::_variant_t(int iSrc) noexcept {
    ::VariantInit(this);
    vt = VT_I4;
    lVal = iSrc;
}

// Accepts the types that fit a 32-bit int, plus VT_BOOL; any other type throws E_INVALIDARG. The
// tag is written after the switch, once the type is known to be accepted.
_variant_t::_variant_t(int iSrc, VARTYPE vtSrc) {
    ::VariantInit(this);
    switch (vtSrc) {
        case VT_I4:
            lVal = iSrc;
            break;
        case VT_INT:
            intVal = iSrc;
            break;
        case VT_ERROR:
            scode = iSrc;
            break;
        case VT_BOOL:
            boolVal = iSrc ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        default:
            _com_issue_error(E_INVALIDARG);
    }
    vt = vtSrc;
}

_variant_t::_variant_t(long lSrc) noexcept {
    ::VariantInit(this);
    // The tag depends on the value, because long has 64 bits and VT_I4 has 32: 2147483647 gives
    // VT_I4, 2147483648 gives VT_I8. Code that reads vt afterwards must expect both.
    if (FitsInt32(lSrc)) {
        vt = VT_I4;
        lVal = static_cast<LONG>(lSrc);
    } else {
        vt = VT_I8;
        llVal = lSrc;
    }
}

_variant_t::_variant_t(long lSrc, VARTYPE vtSrc) {
    ::VariantInit(this);
    switch (vtSrc) {
        case VT_I4:
        case VT_ERROR:
            // Here the caller has fixed the type, so a value too wide for it throws
            // DISP_E_OVERFLOW instead of being widened to VT_I8 or cut to its low 32 bits.
            if (!FitsInt32(lSrc)) _com_issue_error(DISP_E_OVERFLOW);
            lVal = static_cast<LONG>(lSrc);
            break;
        case VT_I8:
            llVal = lSrc;
            break;
        case VT_BOOL:
            // Tested at full width, so a value whose low 32 bits are zero, such as 4294967296,
            // still counts as true.
            boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        default:
            _com_issue_error(E_INVALIDARG);
    }
    vt = vtSrc;
}

_variant_t::_variant_t(long long llSrc) noexcept {
    ::VariantInit(this);
    vt = VT_I8;
    llVal = llSrc;
}

_variant_t::_variant_t(float fltSrc) noexcept {
    ::VariantInit(this);
    vt = VT_R4;
    fltVal = fltSrc;
}

_variant_t::_variant_t(double dblSrc, VARTYPE vtSrc) {
    ::VariantInit(this);
    // VT_DATE is stored as a double as well, so both types share dblVal and differ only in the
    // tag.
    if (vtSrc != VT_R8 && vtSrc != VT_DATE) _com_issue_error(E_INVALIDARG);
    vt = vtSrc;
    dblVal = dblSrc;
}

_variant_t::_variant_t(const CY& cySrc) noexcept {
    ::VariantInit(this);
    vt = VT_CY;
    cyVal = cySrc;
}

_variant_t::_variant_t(const _bstr_t& bstrSrc) {
    ::VariantInit(this);
    BSTR copy = bstrSrc.copy();
    // A null copy has two causes: the source was null, which is allowed and gives a VT_BSTR with a
    // null pointer, or the allocation failed. Looking at the source tells them apart.
    if (copy == nullptr && static_cast<const wchar_t*>(bstrSrc) != nullptr) _com_issue_error(E_OUTOFMEMORY);
    vt = VT_BSTR;
    bstrVal = copy;
}

_variant_t::_variant_t(const wchar_t* pSrc) {
    ::VariantInit(this);
    // A null source still yields VT_BSTR, with a null string, and not VT_EMPTY. Automation treats
    // a null BSTR as the empty string.
    BSTR copy = nullptr;
    if (pSrc != nullptr) {
        copy = ::SysAllocString(pSrc);
        if (copy == nullptr) _com_issue_error(E_OUTOFMEMORY);
    }
    vt = VT_BSTR;
    bstrVal = copy;
}

_variant_t::_variant_t(const char* pSrc) {
    ::VariantInit(this);
    BSTR copy = nullptr;
    if (pSrc != nullptr) {
        // The converted BSTR is handed to this object without a further copy, and is released with
        // it.
        copy = _com_util::ConvertStringToBSTR(pSrc);
        if (copy == nullptr) _com_issue_error(E_OUTOFMEMORY);
    }
    vt = VT_BSTR;
    bstrVal = copy;
}

_variant_t::_variant_t(IDispatch* pSrc, bool fAddRef) noexcept {
    ::VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = pSrc;
    // With fAddRef false the caller's own reference passes to this object, and the caller must not
    // release it. A null pointer is kept as VT_DISPATCH with no object.
    if (fAddRef && pSrc != nullptr) pSrc->AddRef();
}

_variant_t::_variant_t(bool boolSrc) noexcept {
    ::VariantInit(this);
    vt = VT_BOOL;
    boolVal = boolSrc ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(IUnknown* pSrc, bool fAddRef) noexcept {
    ::VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = pSrc;
    // Same ownership rule as for IDispatch: without fAddRef the reference is taken over.
    if (fAddRef && pSrc != nullptr) pSrc->AddRef();
}

_variant_t::_variant_t(const DECIMAL& decSrc) noexcept {
    ::VariantInit(this);
    decVal = decSrc;
    vt = VT_DECIMAL;  // after: the decimal's first word is the type tag
}

_variant_t::_variant_t(unsigned char bSrc) noexcept {
    ::VariantInit(this);
    vt = VT_UI1;
    bVal = bSrc;
}

_variant_t::_variant_t(char cSrc) noexcept {
    ::VariantInit(this);
    vt = VT_I1;
    cVal = cSrc;
}

_variant_t::_variant_t(signed char cSrc) noexcept {
    ::VariantInit(this);
    vt = VT_I1;
    cVal = static_cast<CHAR>(cSrc);
}

_variant_t::_variant_t(unsigned short usSrc) noexcept {
    ::VariantInit(this);
    vt = VT_UI2;
    uiVal = usSrc;
}

_variant_t::_variant_t(unsigned int uiSrc) noexcept {
    ::VariantInit(this);
    vt = VT_UI4;
    ulVal = uiSrc;
}

_variant_t::_variant_t(unsigned long ulSrc) noexcept {
    ::VariantInit(this);
    // Like the signed long, the narrow type is used when the value fits: 4294967295 gives VT_UI4,
    // 4294967296 gives VT_UI8.
    if (ulSrc <= std::numeric_limits<uint32_t>::max()) {
        vt = VT_UI4;
        ulVal = static_cast<ULONG>(ulSrc);
    } else {
        vt = VT_UI8;
        ullVal = ulSrc;
    }
}

_variant_t::_variant_t(unsigned long long ullSrc) noexcept {
    ::VariantInit(this);
    vt = VT_UI8;
    ullVal = ullSrc;
}

// --- conversions ------------------------------------------------------------------------------

_variant_t _variant_t::Converted(VARTYPE target) const {
    // Converting into a separate variant leaves this object as it was, even when the conversion
    // fails and Check throws.
    _variant_t result;
    Check(::VariantChangeType(&result, this, 0, target));
    return result;
}

// In this and the following operators a matching tag is read directly and anything else goes
// through a temporary. The plain value is copied out of it before it is destroyed, so nothing
// dangles.
_variant_t::operator short() const { return vt == VT_I2 ? iVal : Converted(VT_I2).iVal; }
// A wider value is not cut: a VT_I8 of 5000000000 makes the conversion fail with DISP_E_OVERFLOW,
// which is thrown.
_variant_t::operator int() const { return vt == VT_I4 ? lVal : Converted(VT_I4).lVal; }
// The native long holds 64 bits here: every integer a variant holds fits.
_variant_t::operator long() const { return vt == VT_I4 ? lVal : Converted(VT_I8).llVal; }
_variant_t::operator long long() const { return vt == VT_I8 ? llVal : Converted(VT_I8).llVal; }
_variant_t::operator float() const { return vt == VT_R4 ? fltVal : Converted(VT_R4).fltVal; }
_variant_t::operator double() const { return vt == VT_R8 ? dblVal : Converted(VT_R8).dblVal; }
_variant_t::operator CY() const { return vt == VT_CY ? cyVal : Converted(VT_CY).cyVal; }
_variant_t::operator bool() const {
    // Any nonzero bit pattern counts as true, not only VARIANT_TRUE, since other code may store 1.
    if (vt == VT_BOOL) return boolVal != 0;
    return Converted(VT_BOOL).boolVal != 0;
}
_variant_t::operator DECIMAL() const { return vt == VT_DECIMAL ? decVal : Converted(VT_DECIMAL).decVal; }
_variant_t::operator unsigned char() const { return vt == VT_UI1 ? bVal : Converted(VT_UI1).bVal; }
_variant_t::operator char() const { return vt == VT_I1 ? cVal : Converted(VT_I1).cVal; }
_variant_t::operator unsigned short() const { return vt == VT_UI2 ? uiVal : Converted(VT_UI2).uiVal; }
_variant_t::operator unsigned int() const { return vt == VT_UI4 ? ulVal : Converted(VT_UI4).ulVal; }
// Goes by VT_UI8 because the native unsigned long has 64 bits; converting to VT_UI4 would reject
// values above 4294967295.
_variant_t::operator unsigned long() const { return vt == VT_UI4 ? ulVal : Converted(VT_UI8).ullVal; }
_variant_t::operator unsigned long long() const { return vt == VT_UI8 ? ullVal : Converted(VT_UI8).ullVal; }

// The caller receives its own reference and must release it. The local variant drops its reference
// on return, so without the AddRef the pointer could already be dead when a conversion produced
// it. The result may be null.
_variant_t::operator IDispatch*() const {
    _variant_t object = vt == VT_DISPATCH ? *this : Converted(VT_DISPATCH);
    IDispatch* p = object.pdispVal;
    if (p != nullptr) p->AddRef();
    return p;
}

// Hands out an added reference under the same rule as the IDispatch operator.
_variant_t::operator IUnknown*() const {
    _variant_t object = vt == VT_UNKNOWN ? *this : Converted(VT_UNKNOWN);
    IUnknown* p = object.punkVal;
    if (p != nullptr) p->AddRef();
    return p;
}

// --- assignment -------------------------------------------------------------------------------

_variant_t& _variant_t::operator=(const VARIANT& varSrc) {
    Check(::VariantCopy(this, &varSrc));
    return *this;
}

_variant_t& _variant_t::operator=(const VARIANT* pSrc) {
    // Checked before anything is touched, so the old value survives a null source.
    if (pSrc == nullptr) _com_issue_error(E_POINTER);
    Check(::VariantCopy(this, pSrc));
    return *this;
}

_variant_t& _variant_t::operator=(const _variant_t& varSrc) {
    Check(::VariantCopy(this, &varSrc));
    return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& varSrc) noexcept {
    // Moving an object onto itself must do nothing: the clear below would destroy the very value
    // to be moved.
    if (this != &varSrc) {
        ::VariantClear(this);
        std::memcpy(static_cast<VARIANT*>(this), static_cast<const VARIANT*>(&varSrc), sizeof(VARIANT));
        ::VariantInit(&varSrc);
    }
    return *this;
}

// Every other assignment builds the new value first, so that a failure leaves the old one.
_variant_t& _variant_t::operator=(short sSrc) { return *this = _variant_t(sSrc); }
// The new value brings its own type; the old tag is not kept. Assigning 5 to a variant that held
// VT_R8 leaves a VT_I4.
_variant_t& _variant_t::operator=(int iSrc) { return *this = _variant_t(iSrc); }
// The resulting tag is VT_I4 or VT_I8 depending on the value, as in the constructor.
_variant_t& _variant_t::operator=(long lSrc) { return *this = _variant_t(lSrc); }
_variant_t& _variant_t::operator=(long long llSrc) { return *this = _variant_t(llSrc); }
_variant_t& _variant_t::operator=(float fltSrc) { return *this = _variant_t(fltSrc); }
_variant_t& _variant_t::operator=(double dblSrc) { return *this = _variant_t(dblSrc); }
_variant_t& _variant_t::operator=(const CY& cySrc) { return *this = _variant_t(cySrc); }
_variant_t& _variant_t::operator=(const _bstr_t& bstrSrc) { return *this = _variant_t(bstrSrc); }
_variant_t& _variant_t::operator=(const wchar_t* pSrc) { return *this = _variant_t(pSrc); }
_variant_t& _variant_t::operator=(const char* pSrc) { return *this = _variant_t(pSrc); }
_variant_t& _variant_t::operator=(IDispatch* pSrc) { return *this = _variant_t(pSrc); }
_variant_t& _variant_t::operator=(bool boolSrc) { return *this = _variant_t(boolSrc); }
_variant_t& _variant_t::operator=(IUnknown* pSrc) { return *this = _variant_t(pSrc); }
_variant_t& _variant_t::operator=(const DECIMAL& decSrc) { return *this = _variant_t(decSrc); }
_variant_t& _variant_t::operator=(unsigned char bSrc) { return *this = _variant_t(bSrc); }
_variant_t& _variant_t::operator=(char cSrc) { return *this = _variant_t(cSrc); }
_variant_t& _variant_t::operator=(unsigned short usSrc) { return *this = _variant_t(usSrc); }
_variant_t& _variant_t::operator=(unsigned int uiSrc) { return *this = _variant_t(uiSrc); }
_variant_t& _variant_t::operator=(unsigned long ulSrc) { return *this = _variant_t(ulSrc); }
_variant_t& _variant_t::operator=(unsigned long long ullSrc) { return *this = _variant_t(ullSrc); }

// --- comparison and the rest ------------------------------------------------------------------

bool _variant_t::operator==(const VARIANT& varSrc) const noexcept {
    // Identity wins over value: a variant holding NaN equals itself here, though it differs from
    // another variant holding NaN.
    if (this == &varSrc) return true;
    // Nothing is converted for a comparison, so VT_I4 1 and VT_I8 1 are unequal.
    if (vt != varSrc.vt) return false;
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            return true;
        case VT_BSTR: {
            // Lengths come from the BSTR prefix, so embedded zero characters are compared too. A
            // null BSTR has length 0 and therefore equals an empty one; the a == 0 test also keeps
            // null pointers away from memcmp.
            UINT a = ::SysStringLen(bstrVal), b = ::SysStringLen(varSrc.bstrVal);
            return a == b && (a == 0 || std::memcmp(bstrVal, varSrc.bstrVal, a * sizeof(WCHAR)) == 0);
        }
        case VT_R4:
            return fltVal == varSrc.fltVal;
        case VT_R8:
        case VT_DATE:
            return dblVal == varSrc.dblVal;
        case VT_DECIMAL:
            // Compares the representation, not the number: 1.0 (10 at scale 1) and 1.00 (100 at
            // scale 2) are unequal. The tag lies inside these bytes but is already known to match.
            return std::memcmp(&decVal, &varSrc.decVal, sizeof(DECIMAL)) == 0;
        default:
            break;
    }
    // Pointer types compare by address, so two arrays with the same contents are unequal. Smaller
    // types need their exact size, because the rest of the union may hold leftovers: a VT_BOOL has
    // only two meaningful bytes.
    size_t size = 8;  // integers, currency, pointers and references by their bits
    switch (vt) {
        case VT_I1:
        case VT_UI1:
            size = 1;
            break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            size = 2;
            break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
            size = 4;
            break;
        default:
            break;
    }
    // The union members share one starting address, so llVal serves as the start of whichever
    // field is in use.
    return std::memcmp(&llVal, &varSrc.llVal, size) == 0;
}

// A null pointer equals nothing, not even an empty variant.
bool _variant_t::operator==(const VARIANT* pSrc) const noexcept { return pSrc != nullptr && *this == *pSrc; }

// Clearing can fail, for instance on a locked array, and then throws.
void _variant_t::Clear() { Check(::VariantClear(this)); }

void _variant_t::Attach(VARIANT& varSrc) {
    // Done first: if it throws, varSrc still owns its value.
    Clear();
    std::memcpy(static_cast<VARIANT*>(this), &varSrc, sizeof(VARIANT));
    varSrc.vt = VT_EMPTY;
}

// The caller becomes the owner and must clear the result. Reinitialising instead of clearing keeps
// the resources alive for it.
VARIANT _variant_t::Detach() {
    VARIANT out;
    std::memcpy(&out, static_cast<VARIANT*>(this), sizeof(VARIANT));
    ::VariantInit(this);
    return out;
}

VARIANT* _variant_t::GetAddress() {
    // The address is meant for a callee that overwrites the variant without releasing it, so the
    // old value has to go first or it would leak.
    Clear();
    return this;
}

void _variant_t::ChangeType(VARTYPE vartype, const _variant_t* pSrc) {
    if (pSrc == nullptr) pSrc = this;
    // In place, nothing happens if the type already matches. Another source is always converted
    // into this object, even when the types are equal, since its value is still needed.
    if (pSrc != this || vartype != vt) Check(::VariantChangeType(this, pSrc, 0, vartype));
}

void _variant_t::SetString(const char* pSrc) { *this = _variant_t(pSrc); }
