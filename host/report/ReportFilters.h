// The report engine's filters: where clauses (CLSID_KrDalWhereClause), the expression filter item
// (its clauses joined by And/Or with their parentheses) and the procedure filter item (a procedure
// asked about each item). Operator codes: 0 =, 1 <>, 2 >, 3 >=, 4 <, 5 <=, 6 is empty, 7 contains,
// 8 begins with, 9 ends with, 10 does not contain.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <vector>

// keep: whether every filter keeps the item. A clause whose class the item's object is not of (nor
// derives from) does not apply and counts as true; a clause with a role reads the property of the
// link the item hangs by (on the root item it counts as true). A failing read, an unknown operator
// or unbalanced parentheses fail with their HRESULT.
HRESULT KrReportFiltersKeep(const std::vector<CComPtr<IKrCslReportFilterItem>>& filters,
                            IKrCslReportResultItem* pItem, bool& keep);
