// Ids of the tools module's resources, shared by the scripts and the code.
#pragma once

// Strings.
#define IDS_KRTOOLS_NAME 1

// Attach tools: the retrieve prompt.
#define IDD_ASK_RETRIEVE 4037
#define IDC_ASK_RETRIEVE_APPLY_ALL 4024
#define IDC_ASK_RETRIEVE_MESSAGE 201
#define IDS_ASK_RETRIEVE 4036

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

// BOM report wizard: the type, template and output pages.
#define IDD_BOM_TYPE_OPTION 209
#define IDD_BOM_OUTPUT 210
#define IDD_BOM_SEL_TEMPLATE 211
#define IDC_BOM_TEMPLATE_LIST 212
#define IDC_BOM_AUTO_OPEN 213
#define IDC_BOM_OUTPUT_PATH 216
#define IDC_BOM_TYPE_EXCEL 221
#define IDC_BOM_TYPE_WPS 222
#define IDC_BOM_TYPE_XML 223
#define IDC_BOM_PRODUCE_NUMBER 4032
#define IDS_BOM_DEFAULT_TEMPLATE 4017
#define IDS_BOM_PATH_INVALID 4039
#define IDS_BOM_OUTPUT_EXISTS 4061
#define IDS_BOM_SELECT_TEMPLATE 4062
#define IDS_BOM_OUTPUT_IN_TEMPLATES 4070
// BOM reports.
#define IDS_BOM_SINGLE_SET_TOTAL 4018
#define IDS_BOM_TOTAL_NOT_ADDED 4030
#define IDS_BOM_PRODUCE_NUMBER 4031
#define IDS_BOM_OUTPUT_WAIT 4057
#define IDS_BOM_DESIGNER_FAIL 4056

// Drag and drop: the operation dialog of a drop of nodes, the document-type dialog of a file drop.
#define IDD_SELECT_OP_TYPE 30038
#define IDC_OP_HIDDEN_COMBO 30039
#define IDC_OP_COPY 30040
#define IDC_OP_CUT 30041
#define IDC_OP_REFERENCE 30042
#define IDD_SELECT_DOC_TYPE 4064
#define IDC_DOC_TYPE_GROUP 4049
#define IDS_DROP_NOT_HERE 4058
#define IDS_CUT_RELEASED 4034
#define IDS_CUT_LOCKED 4035
