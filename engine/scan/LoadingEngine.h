#pragma once
// The definitions loader: deciphers "Def1.vd1" and "Def2.vd1" into memory, parses them into the
// thread's DBThreats and the definition tables, fills the thread's folder table and writes its
// progress to the session log. The deciphered text exists only in memory and is wiped after use.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/DefinitionRecords.h"
#include "os/processes/LargeBlocks.h"
#include "components/DefinitionsCipher.h"

// Raised (and logged under "IntializeDB") when the first definitions file is missing.
constexpr long kErrDataBaseNotFound = 1010;
// Raised (and logged under "DecryptFile") when a definitions file does not decipher; the text
// names the file and why.
constexpr long kErrDecipherFailed = 1011;

class LoadingEngine {
public:
    // The definitions folder, ending in "\"; shared by every LoadingEngine of the thread.
    std::string DataBasePath() const;
    void DataBasePath(const std::string& sPath);

    // Stored only; writing it also sets the thread's ErrLogPath.
    std::string NormalLogFilePath() const;
    void NormalLogFilePath(const std::string& sPath);

    // Loads the definitions. False on every path: a missing first file, or a definitions file that
    // is there but does not decipher or has no readable header, shows in bDBNotFound and in the
    // logs only.
    bool IntializeDB();

    // A copy of the definition tables of the last load, by table number.
    std::vector<vantrell::SINGLE_STRUCT> GetStructures() const;

    // One line to the session log.
    void SaveLogString(const std::string& s);

private:
    // A definitions file's bytes and, once deciphered, the plain text among them. The buffer is not
    // zero-filled first, as the read overwrites it whole; it is wiped before it is freed.
    struct FileText {
        win::LargeBytes bytes;
        std::size_t size = 0;
        std::string_view plain;
        std::size_t released = 0;  // the bytes before it are wiped and given back
        FileText() = default;
        FileText(const FileText&) = delete;
        FileText& operator=(const FileText&) = delete;
        ~FileText() { Wipe(); }
        void Wipe();
        // The parse has read the text up to `end`: the whole large pages before it are wiped and
        // given back, so that the text and the definitions it fills are not held whole together.
        void Release(const char* end);
    };

    void InitEncryption();
    // Reads and deciphers the whole file into `sText`; False (logged) when it does not decipher.
    bool DecryptFile(const std::string& sSource, FileText& sText);

    std::unique_ptr<vantrell::DefinitionsCipher> Decryptor;
    std::vector<vantrell::SINGLE_STRUCT> DefinitionTables;
    std::string FieldSeparator;
    // "Def1.vd1: why", of the last DecryptFile that failed.
    std::string DecryptFailure;
};
