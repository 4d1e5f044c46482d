#pragma once
// The loaded definitions, kept compact: every text in one shared block, each record's five texts
// and the fields it uses as ranges into one table of values. A field a record does not list holds
// only its empty element 0, as the loader seeds every field up to the highest. Indexes derived
// from the definitions (the scanners' lookup tables) are built once, at first use, and dropped
// whenever a value changes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "common/DefinitionRecords.h"
#include "os/processes/LargeBlocks.h"

namespace vantrell {

class Definitions {
public:
    // The values of one field of one record, element 0 first. Views stay valid until the
    // definitions change.
    class ValueList {
    public:
        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        std::string_view operator[](std::size_t i) const;
        std::vector<std::string> Copy() const;

    private:
        friend class Definitions;
        const Definitions* owner_ = nullptr;
        std::uint32_t first_ = 0;
        std::uint32_t count_ = 0;
        bool seeded_ = false;  // element 0 is the empty placeholder, not stored
    };

    Definitions() = default;
    // Whole records, as tests and tools build them.
    Definitions(const std::vector<DB_THREAT>& records);  // NOLINT: implicit on purpose
    Definitions(std::initializer_list<DB_THREAT> records);
    // A build ahead reads the storage it was started on: copies start without one, and the
    // definitions moved from, assigned to or ended stop theirs first.
    Definitions(const Definitions&) = default;
    Definitions(Definitions&&) = default;
    Definitions& operator=(const Definitions&) = default;
    Definitions& operator=(Definitions&&) = default;
    ~Definitions() { ahead_.Drop(); }

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    void clear() { *this = Definitions(); }

    // Adds a record; its fields are copied, its field list kept as long as it is.
    void Append(const DB_THREAT& record);
    // One value of a record as the loader reads it.
    struct ReadValue {
        std::uint16_t field = 0;
        std::string_view text;
    };
    // Adds a record as the loader builds it, without a whole record in between: every field below
    // `fieldCount` seeded with its empty element 0, then each value after the earlier ones of its
    // field. `values` is left ordered by field.
    void Append(const std::string_view (&texts)[5], std::size_t fieldCount, std::vector<ReadValue>& values);
    // How much the store holds: records, the fields they list, the values of those and the
    // characters of all texts.
    struct Room {
        std::size_t records = 0;
        std::size_t fields = 0;
        std::size_t values = 0;
        std::size_t textBytes = 0;
    };
    Room Stored() const { return {records_.size(), fields_.size(), values_.size(), texts_.size()}; }
    // Room for that much more: a parse reserves what its text is expected to add, so that no table
    // is copied to grow (pages never written are never used).
    void Reserve(const Room& more);

    std::string_view Name(std::size_t r) const { return TextOf(records_[r].texts[0]); }
    std::string_view Type(std::size_t r) const { return TextOf(records_[r].texts[1]); }
    std::string_view Level(std::size_t r) const { return TextOf(records_[r].texts[2]); }
    std::string_view Action(std::size_t r) const { return TextOf(records_[r].texts[3]); }
    std::string_view Desc(std::size_t r) const { return TextOf(records_[r].texts[4]); }
    // The number of fields (as Fields.size() of a whole record).
    std::size_t FieldCount(std::size_t r) const { return records_[r].fieldCount; }
    // Field `f` of record `r`; empty when the record has no such field.
    ValueList Values(std::size_t r, std::size_t f) const;
    // Bit f set for each field f below 64 that record `r` stores values for; its other fields
    // below FieldCount(r) hold the empty placeholder alone.
    std::uint64_t ListedFields(std::size_t r) const { return records_[r].listedBelow64; }

    // Rewrites value `i` of field `f` of record `r` (which must exist).
    void SetValue(std::size_t r, std::size_t f, std::size_t i, std::string_view text);

    // A whole copy of one record, of all of them.
    DB_THREAT Record(std::size_t r) const;
    std::vector<DB_THREAT> Records() const;

    // The index `Index` built by `build(*this)` at its first use since the last change.
    // One that is being built ahead is waited for. A build that yields must throw once
    // Generation() moved under it (see Changed); one made meanwhile by another use is kept.
    template <class Index, class Build>
    std::shared_ptr<const Index> IndexOf(Build&& build) const {
        const std::type_index type(typeid(Index));
        for (const auto& [t, index] : indexes_)
            if (t == type) return std::static_pointer_cast<const Index>(index);
        std::shared_ptr<const void> made = ahead_.Take(type);
        if (!made) {
            const std::uint64_t generation = Generation();
            made = std::make_shared<const Index>(std::forward<Build>(build)(*this));
            if (generation != Generation()) throw Changed();
            for (const auto& [t, index] : indexes_)
                if (t == type) return std::static_pointer_cast<const Index>(index);
        }
        indexes_.emplace_back(type, made);
        return std::static_pointer_cast<const Index>(made);
    }

    // Thrown by a build that yields when the definitions it reads changed meanwhile (a reload):
    // what it made so far is of no use.
    struct Changed : std::runtime_error {
        Changed() : std::runtime_error("definitions changed during a build") {}
    };

    // Starts building the index `Index` on a thread of its own, as `build(*this, cancelled)`,
    // unless it is made or under way already; IndexOf takes it. The build must read nothing but
    // these definitions, and give up early once `cancelled` is set. Until it is taken or
    // dropped, every change to the definitions first drops it (waiting for its thread).
    template <class Index, class Build>
    void BuildAhead(Build build) const {
        const std::type_index type(typeid(Index));
        for (const auto& [t, index] : indexes_)
            if (t == type) return;
        if (ahead_.Builds(type)) return;
        ahead_.Start(type, [this, build = std::move(build)](const std::atomic<bool>& cancelled) {
            return std::shared_ptr<const void>(std::make_shared<const Index>(build(*this, cancelled)));
        });
    }
    // Stops a build started ahead and waits for its thread; what it made is not kept.
    void DropAhead() const { ahead_.Drop(); }

    // Differs after any change, and between any two sets of definitions (a reload assigns a new
    // set): a build that yields between its steps sees by it whether what it read still holds.
    std::uint64_t Generation() const { return generation_.value; }

private:
    // The one index being built ahead. Only the definitions' own thread calls its members; the
    // build's thread shares the flag and the future's state alone.
    class Ahead {
    public:
        using Work = std::function<std::shared_ptr<const void>(const std::atomic<bool>&)>;
        Ahead() = default;
        Ahead(const Ahead&) {}
        Ahead(Ahead&& other) noexcept { other.Drop(); }
        Ahead& operator=(const Ahead&) {
            Drop();
            return *this;
        }
        Ahead& operator=(Ahead&& other) noexcept {
            Drop();
            other.Drop();
            return *this;
        }
        ~Ahead() { Drop(); }
        bool Builds(std::type_index type) const { return made_.valid() && type_ == type; }
        void Start(std::type_index type, Work work);
        // The index of that type it made (waiting for it), or null; an error of the build is
        // thrown here.
        std::shared_ptr<const void> Take(std::type_index type);
        void Drop() noexcept;

    private:
        std::type_index type_{typeid(void)};
        std::atomic<bool> cancelled_{false};
        std::future<std::shared_ptr<const void>> made_;
    };

    // Before any change: nothing derived from the values as they were stays.
    void Changing() {
        ahead_.Drop();
        indexes_.clear();
        generation_.Renew();
    }

    // A number no other set of definitions holds: copied, moved or assigned, both sides take new ones.
    struct Stamp {
        static std::uint64_t Next() {
            static std::atomic<std::uint64_t> last{0};
            return ++last;
        }
        Stamp() = default;
        Stamp(const Stamp&) {}
        Stamp(Stamp&& other) noexcept { other.Renew(); }
        Stamp& operator=(const Stamp&) {
            Renew();
            return *this;
        }
        Stamp& operator=(Stamp&& other) noexcept {
            Renew();
            other.Renew();
            return *this;
        }
        ~Stamp() = default;
        void Renew() { value = Next(); }
        std::uint64_t value = Next();
    };

    struct Text {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Field {
        std::uint32_t first = 0;  // in values_: element 0, or element 1 of a seeded field
        std::uint32_t count = 0;  // element 0 included
        std::uint16_t number = 0;
        bool seeded = false;      // element 0 is the empty placeholder, not stored
    };
    struct Entry {
        Text texts[5];
        std::uint32_t firstField = 0;  // in fields_
        std::uint16_t listedFields = 0;
        std::uint16_t fieldCount = 0;
        std::uint64_t listedBelow64 = 0;  // ListedFields
    };

    std::string_view TextOf(Text t) const { return std::string_view(texts_).substr(t.offset, t.length); }
    Text AddText(std::string_view text);
    // The text of the same kind of the record before when it reads the same (types, levels and
    // actions repeat from record to record), else a new one.
    Text AddRepeatedText(std::string_view text, int kind);
    const Field* Listed(std::size_t r, std::size_t f) const;
    // A record's entry with its five texts, its fields still to add.
    Entry NewEntry(const std::string_view (&texts)[5], std::size_t fieldCount);
    // Adds a field whose values are in place to the entry's listed fields. Its members are taken
    // one by one and written in place: a field put together in memory and copied whole is read
    // back before its members are written, which stalls every field.
    void ListField(Entry& entry, std::uint32_t first, std::uint32_t count, std::uint16_t number, bool seeded);

    // A load fills these tables in one go: they are large blocks.
    template <class T>
    using Table = std::vector<T, win::LargeBlockAllocator<T>>;
    // First, so that an assignment or a move stops the build before the storage it reads changes.
    mutable Ahead ahead_;
    std::basic_string<char, std::char_traits<char>, win::LargeBlockAllocator<char>> texts_;
    Table<Text> values_;
    Table<Field> fields_;
    Table<Entry> records_;
    mutable std::vector<std::pair<std::type_index, std::shared_ptr<const void>>> indexes_;
    Stamp generation_;
};

// Inline: the scan's passes read a value a probe, millions a scan.
inline std::string_view Definitions::ValueList::operator[](std::size_t i) const {
    if (i >= count_) throw std::out_of_range("definition value");
    if (seeded_) return i == 0 ? std::string_view() : owner_->TextOf(owner_->values_[first_ + i - 1]);
    return owner_->TextOf(owner_->values_[first_ + i]);
}

inline const Definitions::Field* Definitions::Listed(std::size_t r, std::size_t f) const {
    const Entry& entry = records_[r];
    const Field* first = fields_.data() + entry.firstField;
    for (const Field* field = first; field != first + entry.listedFields; ++field)
        if (field->number == f) return field;
    return nullptr;
}

inline Definitions::ValueList Definitions::Values(std::size_t r, std::size_t f) const {
    ValueList list;
    list.owner_ = this;
    if (r >= records_.size() || f >= records_[r].fieldCount) return list;
    if (const Field* field = Listed(r, f)) {
        list.first_ = field->first;
        list.count_ = field->count;
        list.seeded_ = field->seeded;
    } else {
        list.count_ = 1;
        list.seeded_ = true;
    }
    return list;
}

}  // namespace vantrell
