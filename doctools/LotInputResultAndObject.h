// A lot-input result with the objects made for it, for the client and sibling modules.
#pragma once

#include <windows.h>
#include <atlbase.h>

#include <list>

class AFX_EXT_CLASS CLotInputResultAndObject {
public:
    CLotInputResultAndObject();
    CLotInputResultAndObject(const CLotInputResultAndObject& other);
    CLotInputResultAndObject& operator=(const CLotInputResultAndObject& other);
    virtual ~CLotInputResultAndObject();

    IUnknown* m_pResult;
    IUnknown* m_pObject;
    IUnknown* m_pLink;
    std::list<CAdapt<CComBSTR>> m_lstName;
};
