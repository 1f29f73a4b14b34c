// Shows a failed step to the user through the platform's error display: the records the platform
// collected when the last of them carries the same code, otherwise one record naming the code and
// the place of the failure ("BOMConditionPage:97"). Codes that mean "cancelled" or "already told
// the user" are never shown.
#pragma once

#include <windows.h>

#define E_PLM_CANCELLED ((HRESULT)0x83080132)
#define E_PLM_SHOWN ((HRESULT)0x83070101)

void ShowPlatformError(HRESULT hr, const wchar_t* pszFile, int nLine, UINT nIconStyle);
