/*
 * Converts automation dates to and from sheet serials, and cell errors to and from their SCODEs.
 * The functions keep no state and share the offset and code tables below.
 */
#include "host/office/CellValue.h"

#include <cmath>

namespace kr::office {

namespace {
constexpr double k1904Offset = 1462;  // days from 1899-12-30 to 1904-01-01
constexpr SCODE kCvErrBase = static_cast<SCODE>(0x800A0000);
struct ErrorCode {
    CellError error;
    int code;
};
constexpr ErrorCode kCodes[] = {{CellError::Null, 2000}, {CellError::Div0, 2007}, {CellError::Value, 2015},
                                {CellError::Ref, 2023},  {CellError::Name, 2029}, {CellError::Num, 2036},
                                {CellError::NA, 2042}};
}  // namespace

// In the 1900 system, date 2 (1900-01-01) becomes serial 1 and date 60 (1900-02-28) becomes 59;
// from 61 on both agree. Serial 60 is never produced, and dates from 1 up to 2 have no serial.
std::optional<double> DateToSerial(DATE date, bool date1904) {
    if (!std::isfinite(date)) return std::nullopt;
    if (date1904) {
        double serial = date - k1904Offset;
        if (serial < 0) return std::nullopt;
        return serial;
    }
    if (date >= 61) return date;
    if (date >= 2) return date - 1;          // before 1900-03-01 the serials are one day short
    if (date >= 0 && date < 1) return date;  // a time of day alone
    return std::nullopt;
}

DATE SerialToDate(double serial, bool date1904) {
    if (date1904) return serial + k1904Offset;
    if (serial >= 61 || serial < 1) return serial;
    if (serial >= 60) return 61;  // the 29th of February 1900 reads as the 1st of March
    return serial + 1;
}

// Rounds to whole seconds; the remainder makes a fraction that rounds up to a full day count as no
// time.
bool HasTimeOfDay(DATE date) {
    double fraction = std::fabs(date - std::trunc(date));
    return std::llround(fraction * 86400.0) % 86400 != 0;
}

std::optional<CellError> ErrorFromScode(SCODE scode) {
    for (const ErrorCode& c : kCodes)
        if (scode == kCvErrBase + c.code) return c.error;
    return std::nullopt;
}

// An error missing from the table gets the code of NA.
SCODE ScodeFromError(CellError error) {
    for (const ErrorCode& c : kCodes)
        if (c.error == error) return kCvErrBase + c.code;
    return kCvErrBase + 2042;
}

}  // namespace kr::office
