// What the client's behaviour framework hands a behaviour (parameter, result, event parameter),
// the procedure machinery, the wait-progress window and the platform's two array objects.
#pragma once

#include "KrForward.h"

// Values of a behaviour result's execution directive.
enum KrExecutionDirective {
    KR_EXECUTION_DIRECTIVE_CONTINUE = 0,  // the later behaviours of the command run
    KR_EXECUTION_DIRECTIVE_STOP = 3,      // no later behaviour of the command runs
};

// The result of a running behaviour.
struct IKrPlmBehaviorResult : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_execution_directive(LONG* pDirective) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_execution_directive(LONG nDirective) = 0;

protected:
    ~IKrPlmBehaviorResult() = default;
};
KR_DEFINE_IID(IKrPlmBehaviorResult, "52CF4B4F-349E-40F6-BC5F-838521B46203");
_COM_SMARTPTR_TYPEDEF(IKrPlmBehaviorResult, __uuidof(IKrPlmBehaviorResult));

// What a behaviour is called with: the window the command came from, the object set it works on,
// and its result.
struct IKrPlmBehaviorParameter : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_current_uiwnd(IKrUIWnd** ppWnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_current_object_set(IKrOtlObjectSet** ppObjSet) = 0;
    // Replaces the set that the behaviours after this call work on.
    virtual HRESULT STDMETHODCALLTYPE put_current_object_set(IKrOtlObjectSet* pObjSet) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_result(IKrPlmBehaviorResult** ppResult) = 0;
    // The user who runs the behaviour.
    virtual HRESULT STDMETHODCALLTYPE get_current_user(IKrCslPerson** ppUser) = 0;
    // The running behaviour and method, as the rights checks name them.
    virtual HRESULT STDMETHODCALLTYPE get_behavior_name(BSTR* pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_method_name(BSTR* pName) = 0;

protected:
    ~IKrPlmBehaviorParameter() = default;
};
KR_DEFINE_IID(IKrPlmBehaviorParameter, "52CF4B4F-349E-40F6-BC5F-838521B46201");
_COM_SMARTPTR_TYPEDEF(IKrPlmBehaviorParameter, __uuidof(IKrPlmBehaviorParameter));

// What an event behaviour is called with.
struct IKrPlmEventParameter : public IDispatch {
protected:
    ~IKrPlmEventParameter() = default;
};
KR_DEFINE_IID(IKrPlmEventParameter, "52CF4B4F-349E-40F6-BC5F-838521B46202");
_COM_SMARTPTR_TYPEDEF(IKrPlmEventParameter, __uuidof(IKrPlmEventParameter));

// A procedure to run: a script file (the body, named relative to the configuration's script
// folder) and the procedure in it.
struct IKrProcedureBody : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_body_type(LONG* pType) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_body_type(LONG nType) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_body_name(BSTR* pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_body_name(BSTR bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_procedure_type(LONG* pType) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_procedure_type(LONG nType) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_procedure_name(BSTR* pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_procedure_name(BSTR bstrName) = 0;

protected:
    ~IKrProcedureBody() = default;
};
KR_DEFINE_IID(IKrProcedureBody, "52CF4B4F-349E-40F6-BC5F-838521B46208");
_COM_SMARTPTR_TYPEDEF(IKrProcedureBody, __uuidof(IKrProcedureBody));
inline constexpr CLSID CLSID_KrProcedureBody = KrParseGuid("11D317F1-7CA6-49B7-9C3A-5D74E1C5FC3F");

// Runs a procedure with named parameters and keeps its result.
struct IKrProcedureExecutor : public IDispatch {
    // Parameters pass to the procedure in the order added.
    virtual HRESULT STDMETHODCALLTYPE add_parameter(IKrProperty* pParameter) = 0;
    virtual HRESULT STDMETHODCALLTYPE execute(IKrProcedureBody* pBody) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_result(VARIANT* pResult) = 0;

protected:
    ~IKrProcedureExecutor() = default;
};
KR_DEFINE_IID(IKrProcedureExecutor, "52CF4B4F-349E-40F6-BC5F-838521B46207");
_COM_SMARTPTR_TYPEDEF(IKrProcedureExecutor, __uuidof(IKrProcedureExecutor));
inline constexpr CLSID CLSID_KrProcedureExecutor = KrParseGuid("11D317F1-7CA6-49B7-9C3A-5D74E1C5FC3E");

// The platform's progress window; it closes when the object is released.
struct IKrWaitProgress : public IDispatch {
    // Text shown, the range from nLower to nUpper, the step (-1: one per step_it) and style flags.
    virtual HRESULT STDMETHODCALLTYPE create(BSTR bstrText, LONG nLower, LONG nUpper, LONG nStep,
                                             LONG nStyle) = 0;
    virtual HRESULT STDMETHODCALLTYPE begin_wait() = 0;
    virtual HRESULT STDMETHODCALLTYPE step_it() = 0;

protected:
    ~IKrWaitProgress() = default;
};
KR_DEFINE_IID(IKrWaitProgress, "52CF4B4F-349E-40F6-BC5F-838521B46204");
_COM_SMARTPTR_TYPEDEF(IKrWaitProgress, __uuidof(IKrWaitProgress));
inline constexpr CLSID CLSID_KrWaitProgress = KrParseGuid("11D317F1-7CA6-49B7-9C3A-5D74E1C5FC34");

// A list of strings, such as the parameters of an error record.
struct IKrStringArray : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE add_string(BSTR bstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_string_count(LONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_string(LONG nIndex, BSTR* pText) = 0;

protected:
    ~IKrStringArray() = default;
};
KR_DEFINE_IID(IKrStringArray, "1B16669D-BC3A-4697-A38E-36287445CE63");
_COM_SMARTPTR_TYPEDEF(IKrStringArray, __uuidof(IKrStringArray));
inline constexpr CLSID CLSID_KrStringArray = KrParseGuid("529A1137-A721-48F2-B5F2-F1278E55CE93");

// The platform's array object: how lists of interface pointers pass through VARIANTs.
// {529A1137-A721-48F2-B5F2-F1278E55CE92}
inline constexpr CLSID CLSID_KrIDispatchArray = KrParseGuid("529A1137-A721-48F2-B5F2-F1278E55CE92");

struct IKrIDispatchArray : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE create_new(LONG nSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE create_from(VARIANT* pVar) = 0;
    virtual HRESULT STDMETHODCALLTYPE size(ULONG* pSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_element(LONG nIndex, IDispatch** ppElement) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_element(LONG nIndex, IDispatch* pElement) = 0;
    virtual HRESULT STDMETHODCALLTYPE to_variant(VARIANT* pVar) = 0;

protected:
    ~IKrIDispatchArray() = default;
};
KR_DEFINE_IID(IKrIDispatchArray, "1B16669D-BC3A-4697-A38E-36287445CE62");
_COM_SMARTPTR_TYPEDEF(IKrIDispatchArray, __uuidof(IKrIDispatchArray));
