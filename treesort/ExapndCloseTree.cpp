#include "ExapndCloseTree.h"

CExapndCloseTree::CExapndCloseTree() {}

CExapndCloseTree::~CExapndCloseTree() {}
