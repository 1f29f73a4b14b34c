// UTF-8 at the host's edges (file names, libraries, the terminal). Text inside is wchar_t (UTF-32).
// Invalid input never fails: a broken UTF-8 sequence, a lone surrogate or a value beyond U+10FFFF
// becomes U+FFFD. A surrogate pair in wide text is joined into its code point.
#pragma once

#include <string>
#include <string_view>

std::string KrToUtf8(std::wstring_view text);
std::wstring KrFromUtf8(std::string_view text);

// The same, telling whether anything had to be replaced.
std::string KrToUtf8(std::wstring_view text, bool& replaced);
std::wstring KrFromUtf8(std::string_view text, bool& replaced);

// Appends the UTF-8 of text to out (a buffer reused from call to call); true when anything had
// to be replaced.
bool KrAppendUtf8(std::string& out, std::wstring_view text);

// Simple Unicode case mapping and white space, independent of the process locale (what the wide
// CRT calls do on Windows for these characters).
wchar_t KrToUpper(wchar_t c);
wchar_t KrToLower(wchar_t c);
bool KrIsSpace(wchar_t c);
