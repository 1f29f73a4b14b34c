// The Windows windows behind the client's views: the main frame, one window per tree (which answers
// the tree control's item messages from the tree's display order) and one per list.
#pragma once

#include <windows.h>

class KrTreeModel;

HWND KrCreateFrameWindow(LPCWSTR pszTitle);
// The tree's window below the frame; the tree's state learns it (KrTreeModel::SetWindow).
HWND KrCreateTreeWindow(HWND hParent, KrTreeModel& model);
HWND KrCreateListWindow(HWND hParent, LPCWSTR pszName);
