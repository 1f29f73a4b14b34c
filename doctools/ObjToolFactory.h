// The one way to an attach tool: a CPartTool for an owner of the current application's part class
// (or a class derived from it), a CObjTool for any other owner. The factory owns the tools it made
// and deletes them when it ends; it cannot be copied, since two factories would delete the same
// tools.
#pragma once

#include <windows.h>
#include <KrPlatform.h>

#include <list>

class CObjTool;

class AFX_EXT_CLASS CObjToolFactory {
public:
    CObjToolFactory();
    virtual ~CObjToolFactory();
    CObjToolFactory(const CObjToolFactory&) = delete;
    CObjToolFactory& operator=(const CObjToolFactory&) = delete;

    // On success the new tool, owned by the factory; on failure pTool is not set.
    HRESULT Create(IKrOtlObject* pOwner, CObjTool*& pTool);

private:
    std::list<CObjTool*> m_lstTool;
};
