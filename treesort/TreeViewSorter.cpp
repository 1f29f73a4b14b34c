#include "TreeViewSorter.h"

CTreeViewSorter::CTreeViewSorter() {}

CTreeViewSorter::~CTreeViewSorter() {}
