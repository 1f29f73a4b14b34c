// The sample's bill-of-materials template on the sample's model and product data, rendered with
// the sample's stylesheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>

#include "bomreport/BomExport.h"
#include "frame/KrToolsDll.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelXml.h"
#include "host/plm/store/ProductData.h"
#include "host/report/ReportRule.h"
#include "host/headless/Platform.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"

namespace {

// Takes the sample through a whole export in one run: the model and product files go into a
// platform, the module is attached, an engine is prepared for the first product and its report is
// written to a temporary folder, where xsltproc turns it into HTML. Each stage needs the one
// before it, so the set-up stops the test on failure, while the last checks on the page all run.
TEST(SampleReport, TheSampleProductReportsIntoXmlAndRenders) {
    const std::string sample = KR_SOURCE_DIR "/sample";
    auto model = kr::store::LoadModelFile(sample + "/model.xml");
    ASSERT_TRUE(model) << model.status().message();
    auto shared = std::make_shared<const kr::store::Model>(std::move(model).value());
    KrPlatformScope platform(shared, L"admin");
    ASSERT_EQ(platform.Result(), S_OK);
    kr::store::Status loaded = kr::store::LoadProductData(platform.Db(), sample + "/product.xml", shared.get());
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    // The address of DllMain identifies the module whose instance handle is wanted. Attaching is
    // done by hand here, so the detach at the end has to be done by hand too.
    HINSTANCE module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
    ASSERT_TRUE(DllMain(module, DLL_PROCESS_ATTACH, nullptr));
    KrTestFolder folder;
    KrSystemFolders folders;
    folders.appConfig = folder.Windows() + L"\\config";
    folders.appUserData = KrNativeToWindows(sample + "/root/userdata");
    KrCurrentPlatform().SetFolders(folders);
    CBomExport exporter;
    // The scope's rule calls into exporter, so exporter is declared first and destroyed after it.
    KrReportPropagationRuleScope rule(
        [&](IKrOtlBehaviorPropagationNode* c, IKrOtlBehaviorPropagationNode* n, VARIANT* r) {
            return exporter.PropagationRuleForReport(c, n, r);
        });

    auto products = platform.Db().ObjectsOfClass(L"Product");
    ASSERT_TRUE(products && !products->empty());
    CComPtr<IKrOtlObject> product;
    ASSERT_EQ(KrNewObject(products->front(), &product), S_OK);
    CBomReportChoice choice;
    choice.nOption = 1;
    choice.strTemplateFile = L"BomList.xls";
    choice.nProduceNumber = 10;
    CComPtr<IKrCslReportEngine> engine;
    ASSERT_EQ(exporter.PrepareReportEngine(product, choice, 0, &engine), S_OK);
    const CString output((folder.Windows() + L"\\bom.xml").c_str());
    ASSERT_EQ(exporter.OutReport(nullptr, engine, 1, choice.strTemplateFile, output, 0), S_OK);

    EXPECT_TRUE(folder.Exists("BomList.xsl"));
    std::string html;
    FILE* pipe = popen(("cd '" + folder.Native() + "' && xsltproc bom.xml").c_str(), "r");
    // No stylesheet is passed to xsltproc, so bom.xml has to name its own, which must be found
    // from inside this folder.
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) html.append(buffer, n);
    // The status is that of the shell line, so a failed cd counts as well as a failed rendering.
    EXPECT_EQ(pclose(pipe), 0);
    // The first row is the product itself, numbered 1 and counted once per production unit.
    EXPECT_NE(html.find("<td>1</td>"), std::string::npos) << html;
    EXPECT_GT(std::count(html.begin(), html.end(), '\n'), 5) << html;
    DllMain(module, DLL_PROCESS_DETACH, nullptr);
    KrCurrentPlatform().SetFolders({});
}

}  // namespace
