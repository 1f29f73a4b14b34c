// ListCodec: 32-bit numbers as text and back, for values kept in files. L2S writes a signed
// decimal number ("-12"); S2L reads what L2S writes and is lenient with other text as the C run
// time's _wtol is: leading white space and a sign are accepted, digits are read up to the first
// other character, text without digits reads as 0, and a number beyond the 32-bit range reads as
// the nearest 32-bit value.
#pragma once

#include <windows.h>
#include <afxstr.h>

KR_EXPORT CString L2S(LONG nValue);
KR_EXPORT LONG S2L(LPCWSTR pszText);
