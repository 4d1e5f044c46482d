/*
 * Resolves the definitions pass phrase and the backup archive password, each from its environment
 * variable when set and not empty, else its built-in default.
 */
#include "common/EngineConfig.h"

#include <cstdlib>

namespace vantrell {

std::string DefinitionsPassPhrase() {
    const char* value = std::getenv(kDefinitionsPassPhraseVariable);
    if (value != nullptr && *value != '\0') return value;
    return kDefaultDefinitionsPassPhrase;
}

std::string BackupArchivePassword() {
    const char* value = std::getenv(kBackupArchivePasswordVariable);
    if (value != nullptr && *value != '\0') return value;
    return kDefaultBackupArchivePassword;
}

}  // namespace vantrell
