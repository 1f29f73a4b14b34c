// The template library's behaviours: the template manager and live update.
#pragma once

#include <windows.h>

class AFX_EXT_CLASS CTemplateMgrExport {
public:
    CTemplateMgrExport();
    ~CTemplateMgrExport();
};
