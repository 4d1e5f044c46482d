#include "common/EngineConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(EngineConfig, DefinitionsPassPhraseDefaultsAndCanBeOverridden) {
    EXPECT_EQ(std::string(vantrell::kDefaultDefinitionsPassPhrase).size(), 27u);
    unsetenv(vantrell::kDefinitionsPassPhraseVariable);
    EXPECT_EQ(vantrell::DefinitionsPassPhrase(), vantrell::kDefaultDefinitionsPassPhrase);
    setenv(vantrell::kDefinitionsPassPhraseVariable, "", 1);
    EXPECT_EQ(vantrell::DefinitionsPassPhrase(), vantrell::kDefaultDefinitionsPassPhrase);
    setenv(vantrell::kDefinitionsPassPhraseVariable, "AnotherPhrase42", 1);
    EXPECT_EQ(vantrell::DefinitionsPassPhrase(), "AnotherPhrase42");
    unsetenv(vantrell::kDefinitionsPassPhraseVariable);
}

}  // namespace
