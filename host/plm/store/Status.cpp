#include "host/plm/store/Status.h"

namespace kr::store {

const char* CodeName(Code code) {
    switch (code) {
        case Code::Ok:
            return "Ok";
        case Code::NotFound:
            return "NotFound";
        case Code::NoProperty:
            return "NoProperty";
        case Code::InvalidArgument:
            return "InvalidArgument";
        case Code::Exists:
            return "Exists";
        case Code::Cycle:
            return "Cycle";
        case Code::TransactionState:
            return "TransactionState";
        case Code::Malformed:
            return "Malformed";
        case Code::Io:
            return "Io";
        case Code::Busy:
            return "Busy";
        case Code::Unsupported:
            return "Unsupported";
        case Code::Database:
            return "Database";
    }
    return "Unknown";
}

}  // namespace kr::store
