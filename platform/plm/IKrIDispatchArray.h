// The platform's array object: how lists of interface pointers pass through VARIANTs. Declared with
// the other behaviour-side objects in KrPlm.h.
#pragma once

#include "KrPlm.h"
