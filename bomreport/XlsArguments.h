#pragma once
// Automation arguments the workbook code hands to the spreadsheet application.
#include <oleauto.h>

namespace BomXls {

// The automation marker of an omitted argument.
inline VARIANT Omitted() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

inline VARIANT Index(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

}  // namespace BomXls
