// What the UI driver reads of a list view.
#pragma once

#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

// The texts of the first column, row by row.
std::vector<std::wstring> KrListViewRows(HWND listView);
