// The folder dialog's template, in the helper libraries' own resources (as the Windows folder
// dialog comes from the shell's). The ids of its prompt and edit are those of the Windows dialog.
#pragma once

#include <windef.h>

constexpr UINT kKrFolderDialogId = 100;
constexpr int kKrFolderPromptId = 14146;
constexpr int kKrFolderEditId = 14148;

// The instance handle under which the helper libraries' resources are registered.
HINSTANCE KrLibsResourceInstance();
