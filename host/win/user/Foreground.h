// What a program did to bring a window to the front: the headless host has no screen, so the calls
// that raise, maximise or activate a top-level window and join thread inputs are recorded, in
// order, for tests and the client's report.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct KrForegroundCall {
    std::wstring call;  // "AttachThreadInput(TRUE)", "ShowWindow(SW_MAXIMIZE)", "SetWindowPos(HWND_TOPMOST)"...
    HWND window = nullptr;  // null for AttachThreadInput
};

std::vector<KrForegroundCall> KrForegroundCalls();
void KrClearForegroundCalls();
void KrRecordForegroundCall(std::wstring call, HWND window);
