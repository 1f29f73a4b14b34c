// Registers the spreadsheet application in the class registry under both programs' names.
#include "host/com/ClassRegistry.h"
#include "host/office/Automation.h"
#include "host/office/OfficeClasses.h"

namespace kr::office {

namespace {

HRESULT CreateApplication(IUnknown** object) {
    *object = static_cast<IDispatch*>(new AppObject);
    return S_OK;
}

const KrClassRegistration excelClass(kExcelApplicationClass, &CreateApplication, kExcelProgId);
const KrClassRegistration wpsClass(kWpsApplicationClass, &CreateApplication, kWpsProgId);

}  // namespace

}  // namespace kr::office
