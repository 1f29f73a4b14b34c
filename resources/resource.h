// Ids of the tools module's resources, shared by the scripts and the code.
#pragma once

// Strings.
#define IDS_KRTOOLS_NAME 1
