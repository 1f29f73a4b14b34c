// What the error service collected and showed, as tests and the client's report read it
// (host/headless/Platform.h passes it on).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/plm/store/Records.h"

// One error record as it was collected or shown.
struct KrErrorRecordView {
    HRESULT code = S_OK;
    std::wstring source;
    std::vector<std::wstring> parameters;
    bool hasObject = false;
    kr::store::Id object = kr::store::kNoId;  // the stored identity of the record's object, if any
};

// One error display: what the reporter's show put in front of the user.
struct KrShownError {
    UINT iconStyle = 0;  // as the message was given it; 0 when nobody set one (shown as an error)
    std::vector<KrErrorRecordView> records;
    std::wstring text;  // the message box's text
    LONG answer = 0;
};

// Every error display since the last clear, in order.
std::vector<KrShownError> KrShownErrors();
void KrClearShownErrors();

// The records waiting in the process's error collector, oldest first (they stay there).
std::vector<KrErrorRecordView> KrCollectedErrors();
void KrClearCollectedErrors();
