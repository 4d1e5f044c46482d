#pragma once
// The machine database (machine.db in the machine folder): what Windows keeps about files that
// Linux has no place for — the hidden, system and archive flags — and the list of file
// operations pending until the next restart. Tables are created on first use.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/machine/Machine.h"

namespace win {

// Stored attribute flags of a host path; nullopt when nothing is stored.
std::optional<std::uint32_t> StoredAttributes(const Machine& machine, const std::string& hostPath);
// Stored attribute flags of the entries directly in a host folder, by entry name, and of up to two
// further host paths `also` (a listing's "." and ".."), by full path: one query for a listing.
std::unordered_map<std::string, std::uint32_t> StoredAttributesInFolder(const Machine& machine,
                                                                        const std::string& hostFolder,
                                                                        const std::vector<std::string>& also = {});
void StoreAttributes(const Machine& machine, const std::string& hostPath, std::uint32_t attributes);
// Forgets a path and everything stored below it.
void ForgetAttributes(const Machine& machine, const std::string& hostPath);
// Moves what is stored for a path (and below it) to its new path.
void MoveAttributes(const Machine& machine, const std::string& fromHostPath, const std::string& toHostPath);

// A pending operation's flag of the machine's own, beside the MOVEFILE_* ones: its source was
// recorded by the name it had on disk when it was found, and the restart takes it exactly as written
// (never another file whose name differs from it only in case). Operations recorded without it
// still reach their file as any name does.
inline constexpr std::uint32_t kPendingExactName = 0x80000000u;

struct PendingOperation {
    std::string source;                // Windows path
    std::optional<std::string> target; // Windows path; nullopt deletes the source
    std::uint32_t flags = 0;           // MOVEFILE_* given with it
    std::int64_t id = 0;               // order of recording; set when read back
};

void AddPendingOperation(const Machine& machine, const PendingOperation& operation);
// In the order they were added.
std::vector<PendingOperation> PendingOperations(const Machine& machine);
// Drops the operations read back with ids up to `lastId`; later ones stay for the next restart.
void ClearPendingOperations(const Machine& machine, std::int64_t lastId);

}  // namespace win
