// The procedure body (CLSID_KrProcedureBody): which script a procedure runs. The body type says
// what the body name is; the procedure name is the function called (empty: the script's top level
// is the procedure). The procedure type is the caller's kind of procedure (the report kinds give
// 7 and 14); the host keeps it for the script and gives it no meaning of its own. The executor
// that runs a body is the script host's (host/script/ProcedureExecutor.cpp).
#pragma once

#include <KrPlm.h>

enum KrProcedureBodyType : LONG {
    // The body name is a script file, relative to the "Script" folder of the application
    // configuration folder ("Report\OnPrdPartBom.Txt").
    KR_PROCEDURE_BODY_FILE = 0,
    // The body name is the script text itself.
    KR_PROCEDURE_BODY_TEXT = 1,
};
