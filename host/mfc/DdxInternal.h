// What the data exchange functions share: the framework's prompts and the message they show.
#pragma once

#include <string>

#include <afxwin.h>

enum class KrDdxPrompt {
    ParseInt,    // "Please enter an integer."
    ParseUInt,   // "Please enter a positive integer."
    ParseByte,   // "Please enter an integer between 0 and 255."
    ParseReal,   // "Please enter a number."
    IntRange,    // "Please enter an integer between %1 and %2."
    RealRange,   // "Please enter a number between %1 and %2."
    StringSize,  // "Please enter no more than %1 characters."
};

// Shows the prompt (%1 and %2 replaced) as MFC does and fails the exchange.
[[noreturn]] void KrDdxFail(CDataExchange* pDX, KrDdxPrompt prompt, const std::wstring& arg1 = {},
                            const std::wstring& arg2 = {});

// Sets a control's text unless it shows that text already (no change, so no notification).
void KrSetWindowTextIfChanged(HWND hWnd, LPCTSTR text);
std::wstring KrWindowText(HWND hWnd);
