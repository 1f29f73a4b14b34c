// The name and type of a dropped file, taken from its file name: the text after the last
// separator, and the text after the last "." of that name. A dot in a folder's name
// ("C:\ver.2\file") gives no type.
#pragma once

#include <afxstr.h>

class CDocFileName {
public:
    static CString NameOf(const CString& strPath);
    // Empty when the name holds no ".".
    static CString TypeOf(const CString& strPath);
};
