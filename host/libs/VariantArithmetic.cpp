// VariantAdd and VariantMul: the usual promotion of VARIANT arithmetic, kept simple. Whole numbers
// are computed in 64 bits and stay whole while they fit; everything else is computed as double.
#include <VariantAid.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Adds or multiplies two VARIANTs and leaves the result in the first. Apply holds the rules common
// to both: two VT_I4 values take a short path, and other operands are first turned by Read into an
// Operand whose kind selects the rule. Null is tested first, then joining of two texts, then whole
// and real arithmetic. The two public methods supply an overflow-checked 64-bit operation and a
// double one.
enum class Kind { Empty, Null, Whole, Real, Date, Text, Other };

struct Operand {
    Kind kind = Kind::Other;
    long long whole = 0;
    double real = 0;
    std::wstring text;
};

Operand Read(const VARIANT& in) {
    VARIANT v;
    VariantInit(&v);
    Operand op;
    // VariantCopyInd follows a reference, so the switch sees plain types. On failure op keeps
    // Kind::Other, which AsNumber refuses and Apply reports as a type mismatch.
    if (FAILED(VariantCopyInd(&v, &in))) return op;
    switch (v.vt) {
        case VT_EMPTY:
            op.kind = Kind::Whole;  // empty is 0
            break;
        case VT_NULL:
            op.kind = Kind::Null;
            break;
        case VT_I1:
            op = {Kind::Whole, v.cVal};
            break;
        case VT_UI1:
            op = {Kind::Whole, v.bVal};
            break;
        case VT_I2:
            op = {Kind::Whole, v.iVal};
            break;
        case VT_UI2:
            op = {Kind::Whole, v.uiVal};
            break;
        case VT_I4:
            op = {Kind::Whole, v.lVal};
            break;
        case VT_INT:
            op = {Kind::Whole, v.intVal};
            break;
        case VT_UI4:
            op = {Kind::Whole, v.ulVal};
            break;
        case VT_UINT:
            op = {Kind::Whole, v.uintVal};
            break;
        case VT_I8:
            op = {Kind::Whole, v.llVal};
            break;
        case VT_BOOL:
            // True counts as -1, so True + 1 gives 0.
            op = {Kind::Whole, v.boolVal ? -1 : 0};
            break;
        case VT_UI8:
            // An unsigned value above the signed 64-bit maximum would turn negative as long long,
            // so it goes on as double with some loss of precision.
            if (v.ullVal <= static_cast<ULONGLONG>(std::numeric_limits<long long>::max()))
                op = {Kind::Whole, static_cast<long long>(v.ullVal)};
            else
                op = {Kind::Real, 0, static_cast<double>(v.ullVal)};
            break;
        case VT_R4:
            op = {Kind::Real, 0, v.fltVal};
            break;
        case VT_R8:
            op = {Kind::Real, 0, v.dblVal};
            break;
        case VT_DATE:
            op = {Kind::Date, 0, v.date};
            break;
        case VT_BSTR:
            op.kind = Kind::Text;
            // SysStringLen keeps embedded nulls, and a null BSTR reads as empty text.
            if (v.bstrVal) op.text.assign(v.bstrVal, SysStringLen(v.bstrVal));
            break;
        default: {  // currency, decimal, objects with a value: whatever converts to a number
            VARIANT r;
            VariantInit(&r);
            if (SUCCEEDED(VariantChangeType(&r, &v, 0, VT_R8))) op = {Kind::Real, 0, r.dblVal};
            break;
        }
    }
    VariantClear(&v);
    return op;
}

// A text taken as a number (when arithmetic meets a string).
bool AsNumber(Operand& op) {
    if (op.kind != Kind::Text)
        return op.kind == Kind::Whole || op.kind == Kind::Real || op.kind == Kind::Date;
    VARIANT text, r;
    VariantInit(&text);
    VariantInit(&r);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocStringLen(op.text.data(), static_cast<UINT>(op.text.size()));
    HRESULT hr = VariantChangeType(&r, &text, 0, VT_R8);
    VariantClear(&text);
    if (FAILED(hr)) return false;
    // A parsed text is Real even when it holds a whole number: "12" + 3 gives 15 as VT_R8, not
    // VT_I4.
    op = {Kind::Real, 0, r.dblVal};
    return true;
}

double Real(const Operand& op) { return op.kind == Kind::Whole ? static_cast<double>(op.whole) : op.real; }

// Picks the narrowest of two types: 2147483647 is put as VT_I4, 2147483648 as VT_I8. It overwrites
// out without clearing it, so out must not own a string or object at that point.
void PutWhole(VARIANT& out, long long value) {
    if (value >= std::numeric_limits<LONG>::min() && value <= std::numeric_limits<LONG>::max()) {
        out.vt = VT_I4;
        out.lVal = static_cast<LONG>(value);
    } else {
        out.vt = VT_I8;
        out.llVal = value;
    }
}

// Computes into out and replaces a as the last step. Each error return comes before that step, so
// a keeps its old value on failure, and a and b may be the same VARIANT because both are read
// before a is cleared.
template <class WholeOp, class RealOp>
HRESULT Apply(VARIANT& a, const VARIANT& b, bool add, WholeOp wholeOp, RealOp realOp) {
    // Two 32-bit numbers (quantities and their totals mostly are): their sum or product always
    // fits in 64 bits, and is put as below.
    if (a.vt == VT_I4 && b.vt == VT_I4) {
        long long whole = 0;
        if (wholeOp(a.lVal, b.lVal, whole)) {
            PutWhole(a, whole);
            return S_OK;
        }
    }
    Operand x = Read(a), y = Read(b);
    VARIANT out;
    VariantInit(&out);
    if (x.kind == Kind::Null || y.kind == Kind::Null) {
        // Tested before any conversion, so Null with a text that is not a number gives Null and
        // not a type mismatch.
        out.vt = VT_NULL;
    } else if (add && x.kind == Kind::Text && y.kind == Kind::Text) {
        std::wstring joined = x.text + y.text;
        out.vt = VT_BSTR;
        out.bstrVal = SysAllocStringLen(joined.data(), static_cast<UINT>(joined.size()));
        if (out.bstrVal == nullptr) return E_OUTOFMEMORY;
    } else {
        if (!AsNumber(x) || !AsNumber(y)) return DISP_E_TYPEMISMATCH;
        long long whole = 0;
        // A whole result that overflows 64 bits makes this condition false and is computed again
        // as double: 9223372036854775807 + 1 becomes about 9.22e18 as VT_R8.
        if (x.kind == Kind::Whole && y.kind == Kind::Whole && wholeOp(x.whole, y.whole, whole)) {
            PutWhole(out, whole);
        } else {
            double value = realOp(Real(x), Real(y));
            if (!std::isfinite(value)) return DISP_E_OVERFLOW;
            // A date plus a number is a date again. The sum of two dates and any product involving
            // a date are plain doubles.
            bool date = add && (x.kind == Kind::Date) != (y.kind == Kind::Date);
            out.vt = date ? VT_DATE : VT_R8;
            // VT_DATE and VT_R8 both store a double in the same union, so this one assignment
            // serves either type.
            out.dblVal = value;
        }
    }
    // Releases the string or object a may hold. The plain assignment after it hands out's content
    // to a, so out must not be cleared.
    VariantClear(&a);
    a = out;
    return S_OK;
}

}  // namespace

HRESULT CVariantHelper::VariantAdd(VARIANT& a, const VARIANT& b) {
    return Apply(
        a, b, true, [](long long x, long long y, long long& r) { return !__builtin_add_overflow(x, y, &r); },
        [](double x, double y) { return x + y; });
}

HRESULT CVariantHelper::VariantMul(VARIANT& a, const VARIANT& b) {
    return Apply(
        a, b, false, [](long long x, long long y, long long& r) { return !__builtin_mul_overflow(x, y, &r); },
        [](double x, double y) { return x * y; });
}
