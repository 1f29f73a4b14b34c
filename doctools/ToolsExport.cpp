/*
 * Holds the static list and the empty Close of CToolsExport.
 */
#include "ToolsExport.h"

std::list<double> CToolsExport::m_lstCopyDate;

void CToolsExport::Close() {}
