// OLE automation dates: days since 1899-12-30, the fraction the time of day counted forward from
// midnight (also for negative dates: -1.25 is 1899-12-29 06:00). Years 100 to 9999.
#pragma once

#include <oleauto.h>

#include <string>
#include <string_view>

// True when d lies in the range of years 100 to 9999.
bool KrIsValidDate(double d);

// "YYYY-MM-DD HH:MM:SS", or "YYYY-MM-DD" when the time rounds to midnight. d must be valid.
std::wstring KrDateToText(DATE d);

// ISO dates "YYYY-MM-DD" or "YYYY/MM/DD", optionally followed (after a space or "T") by
// "H:MM" or "H:MM:SS"; or such a time alone (on 1899-12-30). Surrounding blanks are allowed.
// S_OK, or DISP_E_TYPEMISMATCH for anything else (also for a day that does not exist).
HRESULT KrDateFromText(std::wstring_view text, DATE& d);
