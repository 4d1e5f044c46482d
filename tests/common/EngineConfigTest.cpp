/*
 * Tests that the definitions pass phrase and the backup archive password are read from their
 * environment variables when these are set to a nonempty value, and otherwise fall back to fixed
 * defaults. Each test unsets its variable at the end so later tests see the default again.
 */
#include "common/EngineConfig.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

TEST(EngineConfig, DefinitionsPassPhraseDefaultsAndCanBeOverridden) {
    EXPECT_EQ(std::string(vantrell::kDefaultDefinitionsPassPhrase).size(), 27u);
    unsetenv(vantrell::kDefinitionsPassPhraseVariable);
    EXPECT_EQ(vantrell::DefinitionsPassPhrase(), vantrell::kDefaultDefinitionsPassPhrase);
    // An empty variable counts as unset.
    setenv(vantrell::kDefinitionsPassPhraseVariable, "", 1);
    EXPECT_EQ(vantrell::DefinitionsPassPhrase(), vantrell::kDefaultDefinitionsPassPhrase);
    setenv(vantrell::kDefinitionsPassPhraseVariable, "AnotherPhrase42", 1);
    EXPECT_EQ(vantrell::DefinitionsPassPhrase(), "AnotherPhrase42");
    unsetenv(vantrell::kDefinitionsPassPhraseVariable);
}

TEST(EngineConfig, BackupArchivePasswordDefaultsAndCanBeOverridden) {
    const std::string fixed = vantrell::kDefaultBackupArchivePassword;
    EXPECT_EQ(fixed.size(), 37u);
    // The default is checked only for its length and for holding letters and digits alone.
    for (char c : fixed) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    unsetenv(vantrell::kBackupArchivePasswordVariable);
    EXPECT_EQ(vantrell::BackupArchivePassword(), fixed);
    setenv(vantrell::kBackupArchivePasswordVariable, "", 1);
    EXPECT_EQ(vantrell::BackupArchivePassword(), fixed);
    setenv(vantrell::kBackupArchivePasswordVariable, "OtherPassword7", 1);
    EXPECT_EQ(vantrell::BackupArchivePassword(), "OtherPassword7");
    unsetenv(vantrell::kBackupArchivePasswordVariable);
}

}  // namespace
