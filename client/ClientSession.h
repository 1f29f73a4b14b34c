// The platform session of the client program: the data root's database opened under the model,
// the folders handed to the platform, the logged-on user.
#pragma once

#include <string>

#include "DataRoot.h"

// Opens the platform on the data root. A root without a database gets one made from the sample's
// product data. Throws std::runtime_error naming the file at fault.
void KrOpenClientSession(const KrDataRoot& root, const std::string& sampleFolder, const std::wstring& user);
void KrCloseClientSession();
