// The platform's error service inside the host: how the host's own platform calls leave a record
// in the process's error collector when they fail in a way the platform reports, and what the
// reporter needs of messages and records.
#pragma once

#include <KrPlatform.h>

#include <string>
#include <string_view>
#include <vector>

// Adds one record (code, the object it concerns or null, "Source:line" or a function name, and
// parameters) to the collector, where it waits for the next error display.
void KrCollectError(HRESULT code, IDispatch* pObject, std::wstring_view source,
                    std::vector<std::wstring> parameters = {});

// A new record, one reference.
IKrErrorRecord* KrMakeErrorRecord();
// The text one record is shown with: what went wrong, the object, the parameters and the source.
std::wstring KrErrorRecordText(IKrErrorRecord* pRecord);
