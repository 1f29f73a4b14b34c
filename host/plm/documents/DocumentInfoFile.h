// The information file beside a drawing that "retrieving information" reads: "<drawing file>.info"
// ("bracket.dwg" -> "bracket.dwg.info"), UTF-8 text of sections and "name = value" lines:
//
//     # comment
//     [part]              properties of the part the drawing is attached to
//     Material = Steel
//     [drawing]           properties of the new drawing itself
//     Sheet = A3
//     [child]             one new part below the part per section; attributes of the
//     IdentityNo = P-101  assembly link ("AssemblyQuantity", "SerialNO") go on the link
//     Name = Bolt
//     AssemblyQuantity = 4
//
// Names are checked against the model and values converted to the property's type before anything
// is stored; a file that does not pass is refused as a whole.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/plm/store/Model.h"
#include "host/plm/store/Records.h"

struct KrDocumentInfo {
    std::vector<kr::store::Property> part;
    std::vector<kr::store::Property> drawing;
    struct Child {
        std::vector<kr::store::Property> properties;
        std::vector<kr::store::Property> attributes;
    };
    std::vector<Child> children;
};

// The info file's path for a file.
std::wstring KrDocumentInfoPath(const std::wstring& filePath);

// Reads the info file (absent: S_FALSE and an empty info). partClass and drawingClass are the
// classes the properties belong to; childLink the link class of the children. A malformed file
// answers HRESULT_FROM_WIN32(ERROR_INVALID_DATA) with the line's reason in error.
HRESULT KrReadDocumentInfo(const std::wstring& filePath, const kr::store::Model& model, const std::wstring& partClass,
                           const std::wstring& drawingClass, const std::wstring& childLink, KrDocumentInfo& info,
                           std::wstring& error);
