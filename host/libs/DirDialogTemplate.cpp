// The resources of the helper libraries: the folder dialog in English, Simplified and Traditional
// Chinese.
#include "host/libs/DirDialogTemplate.h"

#include "host/win/resources/PromptDialog.h"

namespace {

const KrPromptDialogs kFolderDialogs(kKrFolderDialogId, 240, 61,
                                     {L"Browse For Folder", L"浏览文件夹", L"瀏覽資料夾"},
                                     {L"Select a folder:", L"选择文件夹:", L"選擇資料夾:"}, kKrFolderPromptId,
                                     {7, 7, 226, 8}, kKrFolderEditId, {7, 19, 226, 14}, 129, 40);

const KrResourceTable kTable = {
    "kr_libs", nullptr, 0, kFolderDialogs.Dialogs(), KrPromptDialogs::kLanguages, nullptr, 0, nullptr, 0};

// Registered while the library is loaded, as its resource section would be.
const KrResourceTableRegistration registration(&kTable);

}  // namespace

HINSTANCE KrLibsResourceInstance() { return registration.Module(); }
