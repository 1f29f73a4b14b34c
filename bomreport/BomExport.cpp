#include "BomExport.h"

CBomExport::CBomExport() {}

CBomExport::~CBomExport() {}
