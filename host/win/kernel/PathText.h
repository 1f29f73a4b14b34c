// Text of file names: UTF-8 on the native side, wchar_t inside, and the letter-case rules that the
// path layer and the file search share.
#pragma once

#include <locale.h>

#include <string>
#include <string_view>

#include "host/text/Utf8Encode.h"

// Lossless both ways: a byte that is not part of valid UTF-8 becomes U+DC80 + byte and goes back to
// that byte, so any native name survives the trip to the module and back.
std::string KrNameToNative(std::wstring_view name);
std::wstring KrNameFromNative(std::string_view name);

// Upper case as Windows compares names (one character to one character).
wchar_t KrUpperChar(wchar_t c);
bool KrSameNameNoCase(std::wstring_view a, std::wstring_view b);
// Orders names as an NTFS folder lists them: by upper-cased characters, then by code point.
bool KrNameLess(std::wstring_view a, std::wstring_view b);

// LC_CTYPE of C.UTF-8, whatever the process's locale: case tables and UTF-8 conversions.
locale_t KrUtf8Locale();
