#include "ClipboardExport.h"

CClipboardExport::CClipboardExport() {}

CClipboardExport::~CClipboardExport() {}
