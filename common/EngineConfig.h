#pragma once
// Configuration values of the engine: fixed defaults that a setting can override.
#include <string>

namespace vantrell {

// The definitions files are enciphered under this phrase unless VANTRELL_DEFS_PASSPHRASE names
// another (27 letters and digits).
inline constexpr char kDefaultDefinitionsPassPhrase[] = "Vt7DefK3y9Qm2Lx8Rw4Pn6Hs1Zc";
inline constexpr char kDefinitionsPassPhraseVariable[] = "VANTRELL_DEFS_PASSPHRASE";

// The pass phrase of the definitions files: the override when set and not empty, else the default.
std::string DefinitionsPassPhrase();

// Every backup archive (quarantine and tool backups) is written and read under this password
// unless VANTRELL_BACKUP_PASSWORD names another (37 letters and digits).
inline constexpr char kDefaultBackupArchivePassword[] = "itWBnlJufeh5b4tSgcqNgi8urttssjbzu2V8Q";
inline constexpr char kBackupArchivePasswordVariable[] = "VANTRELL_BACKUP_PASSWORD";

// The archive password: the override when set and not empty, else the default.
std::string BackupArchivePassword();

}  // namespace vantrell
