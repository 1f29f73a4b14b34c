#include "TemplateMgrExport.h"

CTemplateMgrExport::CTemplateMgrExport() {}

CTemplateMgrExport::~CTemplateMgrExport() {}
