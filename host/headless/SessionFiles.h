// Opening the process's platform session from the client's files, as krclient does.
#pragma once

#include <string>

// Opens the session on the model file and the database file. A database file that does not exist
// yet is made and filled from the product-data file; when that fails, the new file is removed
// again and nothing is open. Throws std::runtime_error with the reason.
void KrOpenSessionFiles(const std::string& modelFile, const std::string& databaseFile,
                        const std::string& productDataFile);
