// MFC's extensions (control bars, bitmap buttons, splitters follow as they are needed): for now
// the windows and dialogs they build on.
#pragma once

#include <afxwin.h>
#include <afxdlgs.h>
