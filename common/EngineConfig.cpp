#include "common/EngineConfig.h"

#include <cstdlib>

namespace vantrell {

std::string DefinitionsPassPhrase() {
    const char* value = std::getenv(kDefinitionsPassPhraseVariable);
    if (value != nullptr && *value != '\0') return value;
    return kDefaultDefinitionsPassPhrase;
}

}  // namespace vantrell
