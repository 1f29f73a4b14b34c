// Ids of Sample.rc, the script the resource tests compile into their program. They start at
// 0xDF00, clear of the module's own ids (its table is linked into the same program).
#pragma once

#define IDS_SAMPLE_PLAIN 0xDF00
#define IDS_SAMPLE_ESCAPES 0xDF01
#define IDS_SAMPLE_WIDE 0xDF02
#define IDS_SAMPLE_BRANCH 0xDF03
#define IDS_SAMPLE_CHINESE_ONLY 0xDF04

#define IDD_SAMPLE 0xDF10
#define IDD_SAMPLE_PLAIN 0xDF11
#define IDR_SAMPLE_MENU 0xDF20
#define IDR_SAMPLE_MENUEX 0xDF21
#define IDR_SAMPLE_TOOLBAR 0xDF30
#define IDR_SAMPLE_ICON 0xDF31
#define IDR_SAMPLE_DATA 0xDF40

#define IDC_SAMPLE_EDIT 1001
#define IDC_SAMPLE_NOTAB 1002
#define IDC_SAMPLE_COMBO 1003
#define IDC_SAMPLE_SIMPLE 1004
#define IDC_SAMPLE_LIST 1005
#define IDC_SAMPLE_CHECK 1006
#define IDC_SAMPLE_LISTVIEW 1007
#define IDC_SAMPLE_RADIO 1008
#define IDC_SAMPLE_GROUP 1009
#define IDC_SAMPLE_ICON 1010

#define ID_SAMPLE_OPEN 0xDF50
#define ID_SAMPLE_RECENT 0xDF51
#define ID_SAMPLE_DEEP 0xDF52
#define ID_SAMPLE_HELP 0xDF53
#define ID_SAMPLE_COPY 0xDF54
#define ID_SAMPLE_PASTE 0xDF55

#define KR_SAMPLE_LEVEL 3
