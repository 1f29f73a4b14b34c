// Values as the format stores them: dates as serial numbers of the workbook's date system, the
// error values as the application's CVErr codes.
#pragma once

#include <optional>

#include <oleauto.h>

#include "host/office/SheetData.h"

namespace kr::office {

// The serial number of an automation date (days since 1899-12-30) in the 1900 date system (which
// counts the 29th of February 1900 that never was) or the 1904 one; nullopt for a date the system
// cannot show (before 1900-01-01, or 1904-01-01).
std::optional<double> DateToSerial(DATE date, bool date1904);
DATE SerialToDate(double serial, bool date1904);
// Whether a date has a time of day (to the second).
bool HasTimeOfDay(DATE date);

// VT_ERROR codes of the application's error values (0x800A07D0 + n, CVErr(2042) is #N/A).
std::optional<CellError> ErrorFromScode(SCODE scode);
SCODE ScodeFromError(CellError error);

}  // namespace kr::office
