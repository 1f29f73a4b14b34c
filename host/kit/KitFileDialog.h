// The kit's file dialog for the platform's own questions (the pack tool asks for a package with
// it): the same modal dialog that the kit edit's browse button opens, answered by the user (the UI
// driver) like every other dialog, and recorded with it.
#pragma once

#include <BCGPEdit.h>  // the OFN_ flags
#include <afxwin.h>

#include <string>

// Shows the dialog on `folder` with `initial` typed in. OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST and
// OFN_OVERWRITEPROMPT in `flags` decide what it accepts. IDOK with the full path in `chosen`, or
// IDCANCEL (chosen untouched).
INT_PTR KrKitFileDialog(CWnd* pParent, const std::wstring& initial, const std::wstring& folder,
                        const std::wstring& defExt, DWORD flags, std::wstring& chosen);
