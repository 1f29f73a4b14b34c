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

// Tree sorting: the delete-sort dialog.
#define IDD_DELETE_SORT 4060
#define IDC_SORT_PARENT_LIST 4035
#define IDC_SORT_VIEW 4039
#define IDC_SORT_DELETE_ALL 4040
#define IDC_SORT_LOCATE 4041
#define IDC_SORT_DELETE 4042
#define IDS_SORT_NOT_EXIST 4008
#define IDS_SORT_DELETE_ASK 4051
#define IDS_SORT_CLEAR_ASK 4052

// Tree sorting: the sort-by-property dialog.
#define IDD_SORT_BY_PROP 4063
#define IDC_SORT_GRID_PLACE 4044
#define IDS_SORT_COL_CLASS 4010
#define IDS_SORT_COL_PROPERTY 4011
#define IDS_SORT_COL_RULE 4012
#define IDS_SORT_ASCENDING 4013
#define IDS_SORT_DESCENDING 4015
#define IDS_SORT_COL_SORT 4027
#define IDS_SORT_NO_PROPERTY 4028
#define IDS_SORT_NO_RULE 4029

// BOM reports.
#define IDS_BOM_SINGLE_SET_TOTAL 4018
#define IDS_BOM_TOTAL_NOT_ADDED 4030
#define IDS_BOM_PRODUCE_NUMBER 4031
#define IDS_BOM_OUTPUT_WAIT 4057
