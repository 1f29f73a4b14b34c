// Ids of the tools module's resources, shared by the scripts and the code.
#pragma once

// Strings.
#define IDS_KRTOOLS_NAME 1

// Clipboard.
#define IDS_CLIPBOARD_CUT 4026

// Paste.
#define IDS_CLIPBOARD_NODE_GONE 4038
#define IDS_CLIPBOARD_SOURCE_GONE 4050

// Template library.
#define IDS_TEMPLATE_META_UPLOADED 4045
