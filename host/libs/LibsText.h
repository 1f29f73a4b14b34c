// Texts the helper libraries show to the user, in the host's UI language, and the wording of the
// file errors they report.
#pragma once

#include <windef.h>

#include <string>

// The text for the UI language: English, Simplified or Traditional Chinese.
const wchar_t* KrLibsText(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional);

// Why a file call failed, as a short phrase in the UI language ("the folder does not exist").
std::wstring KrLibsErrorText(DWORD error);
