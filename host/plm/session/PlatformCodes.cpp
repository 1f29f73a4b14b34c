/*
 * Turns a store status into the HRESULT a platform object answers. The status message is not
 * carried over, so a caller that wants to report it must read it from the status. Codes that break
 * out of the switch end as E_FAIL.
 */
#include "host/plm/session/PlatformCodes.h"

HRESULT KrHresultOf(const kr::store::Status& status) {
    using kr::store::Code;
    switch (status.code()) {
        case Code::Ok:
            return S_OK;
        case Code::NotFound:
            return KR_E_OBJECT_GONE;
        case Code::NoProperty:
            return KR_E_NO_PROPERTY;
        case Code::InvalidArgument:
        case Code::Exists:
        case Code::Cycle:
        case Code::Malformed:
            return E_INVALIDARG;
        case Code::TransactionState:
            return E_UNEXPECTED;
        case Code::Busy:
            return HRESULT_FROM_WIN32(ERROR_BUSY);
        case Code::Io:
        case Code::Unsupported:
        case Code::Database:
            break;
    }
    return E_FAIL;
}
