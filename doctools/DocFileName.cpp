/*
 * Cuts a path at its last backslash or slash, whichever comes later, and the name at its last dot.
 */
#include "DocFileName.h"

CString CDocFileName::NameOf(const CString& strPath) {
    const int nSlash = strPath.ReverseFind(L'\\');
    const int nForward = strPath.ReverseFind(L'/');
    // For "C:\a/b.txt" the indexes are 2 and 4, so the name starts at 5.
    const int nLast = nSlash > nForward ? nSlash : nForward;
    return nLast < 0 ? strPath : strPath.Mid(nLast + 1);
}

CString CDocFileName::TypeOf(const CString& strPath) {
    const CString strName = NameOf(strPath);
    const int nDot = strName.ReverseFind(L'.');
    return nDot < 0 ? CString() : strName.Mid(nDot + 1);
}
