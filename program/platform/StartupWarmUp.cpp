/*
 * The constructor starts the warm-up thread. The destructor joins it, so destruction waits until
 * both library calls have returned.
 */
#include "program/platform/StartupWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

#include "components/DefinitionsCipher.h"

namespace vantrell::platform {

StartupWarmUp::StartupWarmUp()
    : thread_([] {
          QFontDatabase::families();
          DefinitionsCipher::FetchAlgorithms();
      }) {}

StartupWarmUp::~StartupWarmUp() { thread_.join(); }

}  // namespace vantrell::platform
