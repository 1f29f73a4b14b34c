// The platform clipboard. The client has one clipboard object (CStaticClipBoard::GetUIClipboard);
// more can be made by class id. Every data put on any of them also becomes the global clipboard's
// content (the process-wide stand-in for the Windows clipboard), which load_from_global_clipboard
// reads into a clipboard; emptying a clipboard empties the global one too.
#pragma once

#include <KrPlatform.h>

// The client's clipboard, with one reference for the caller.
HRESULT KrClientClipboard(IKrUIClipboard** ppClipboard);
// The data of the drop being handled, which every clipboard's get_drag_drop_data gives (null: none).
void KrPutDragDropData(IKrUIClipboardData* pData);
// Empties the client's clipboard, the global clipboard and the drop data.
void KrResetClipboardStore();
