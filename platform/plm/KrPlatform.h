// All of the platform's COM interfaces, their interface and class ids and the enumerations they
// use.
#pragma once

#include "KrForward.h"
#include "KrOtl.h"
#include "KrMeta.h"
#include "KrUI.h"
#include "KrCsl.h"
#include "KrPlm.h"
#include "KrTools.h"
