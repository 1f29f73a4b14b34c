// Ids of GridTest.rc, clear of the module's own ids (its table is linked into the same program).
#pragma once

#define IDD_GRID_TEST 0xDA00
#define IDC_GRID_PLACE 1001
