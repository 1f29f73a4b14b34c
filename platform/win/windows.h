// Everything of the Windows API that this platform declares. Headers that are not there (yet) are
// skipped, so that the umbrella always compiles.
#pragma once

#include "windef.h"
#include "winerror.h"

#if __has_include("winbase.h")
#include "winbase.h"
#endif
#if __has_include("fileapi.h")
#include "fileapi.h"
#endif
#if __has_include("winuser_styles.h")
#include "winuser_styles.h"
#endif
#if __has_include("winuser_res.h")
#include "winuser_res.h"
#endif
#include "winuser.h"
#if __has_include("stringapiset.h")
#include "stringapiset.h"
#endif
#if __has_include("objbase.h")
#include "objbase.h"
#endif
#if __has_include("oleauto.h")
#include "oleauto.h"
#endif
#if __has_include("shlwapi.h")
#include "shlwapi.h"
#endif
