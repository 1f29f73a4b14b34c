// Ids of the tools module's resources, shared by the scripts and the code.
#pragma once

// Strings.
#define IDS_KRTOOLS_NAME 1

// Clipboard.
#define IDS_CLIPBOARD_CUT 4026
