// Lot input of documents, product packing and the part-copy callback.
#pragma once

#include <windows.h>

#include <list>

class AFX_EXT_CLASS CToolsExport {
public:
    // Kept for the client's module interface; it has nothing to release.
    static void Close();

    // Times of copies; nothing fills or reads it.
    static std::list<double> m_lstCopyDate;
};
