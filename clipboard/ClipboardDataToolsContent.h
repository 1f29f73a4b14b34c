// The client's clipboard-content toolbar.
#pragma once

#include <windows.h>

class CClipboardDataToolsContent {
public:
    // Tells the toolbar to clear its list of clipboard items.
    HRESULT ClearClipboardDataItem();
};
