// CGlossaryTable: the model's glossary terms in the user-interface language.
#include <ObjectModelAccess.h>

#include "host/plm/session/Platform.h"
#include "host/win/resources/ResourceTable.h"

CString CGlossaryTable::GetTerm(int nTermNo, LPCWSTR pszDefault) {
    if (const kr::store::Model* model = KrCurrentPlatform().Model()) {
        if (const std::wstring* term = model->TermText(nTermNo, KrGetUILanguage())) return CString(term->c_str());
    }
    return CString(pszDefault ? pszDefault : L"");
}
