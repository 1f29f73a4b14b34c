/*
 * Loads the model, opens the session on it and fills a new database with product data, turning
 * each failure status into an exception.
 */
#include "host/headless/SessionFiles.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelXml.h"
#include "host/plm/store/ProductData.h"

void KrOpenSessionFiles(const std::string& modelFile, const std::string& databaseFile,
                        const std::string& productDataFile) {
    auto model = kr::store::LoadModelFile(modelFile);
    if (!model) throw std::runtime_error(model.status().message());
    auto shared = std::make_shared<const kr::store::Model>(std::move(model).value());

    // Must be asked before Open, which creates a missing file.
    bool fresh = !std::filesystem::exists(databaseFile);
    KrPlatform& platform = KrCurrentPlatform();
    if (FAILED(platform.Open(databaseFile, shared)))
        throw std::runtime_error("cannot open " + databaseFile + ": " + platform.OpenError());
    if (fresh) {
        kr::store::Status loaded = kr::store::LoadProductData(*platform.Database(), productDataFile, shared.get());
        if (!loaded.ok()) {
            // The session is closed before its file is removed. A half-filled file left behind
            // would count as existing next time and never be loaded.
            platform.Close();
            std::filesystem::remove(databaseFile);
            throw std::runtime_error(loaded.message());
        }
    }
}
