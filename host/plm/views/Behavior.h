// What the client's behaviour framework hands a behaviour: the parameter (the window the command
// came from, the object set it works on, the result, the user and the running behaviour's names),
// the result with its execution directive, and the event parameter of event behaviours.
#pragma once

#include <KrPlatform.h>

#include <string>

struct KrBehaviorCall {
    IKrUIWnd* window = nullptr;            // the current window; may be null
    IKrOtlObjectSet* objectSet = nullptr;  // the current object set; may be null
    IKrCslPerson* user = nullptr;          // null: the session's current user, asked when wanted
    std::wstring behavior;
    std::wstring method;
};

HRESULT KrNewBehaviorParameter(const KrBehaviorCall& call, IKrPlmBehaviorParameter** ppParameter);
// A result whose directive is KR_EXECUTION_DIRECTIVE_CONTINUE.
HRESULT KrNewBehaviorResult(IKrPlmBehaviorResult** ppResult);
HRESULT KrNewEventParameter(IKrPlmEventParameter** ppParameter);
