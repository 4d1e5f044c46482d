/*
 * Stores threat definitions compactly. Every text is kept in one shared byte buffer and addressed
 * by offset and length, and each record's fields refer to ranges of value slots. Records come in
 * through Append, either from a DB_THREAT or from (field, text) pairs already read. They come back
 * out as DB_THREATs through Record and Records. Ahead runs at most one background build of an
 * index, and Reserve drops that build before it grows the storage.
 */
#include "common/Definitions.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace vantrell {

// Builds owned strings by calling the list's operator[] for each of its count_ entries.
std::vector<std::string> Definitions::ValueList::Copy() const {
    std::vector<std::string> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) out.emplace_back((*this)[i]);
    return out;
}

// Any earlier build is dropped first, so at most one runs at a time. The work is handed
// cancelled_, the flag that Drop sets.
void Definitions::Ahead::Start(std::type_index type, Work work) {
    Drop();
    type_ = type;
    cancelled_ = false;
    try {
        made_ = std::async(std::launch::async, [this, work = std::move(work)] { return work(cancelled_); });
    } catch (const std::system_error&) {
        // No thread to be had: IndexOf builds the index in place when it is needed.
    }
}

// Returns nullptr when Builds rejects the type; otherwise it blocks until the build ends and
// returns its result.
std::shared_ptr<const void> Definitions::Ahead::Take(std::type_index type) {
    if (!Builds(type)) return nullptr;
    return made_.get();
}

// Does nothing if no build was started. Otherwise it raises the cancel flag, waits for the work to
// end, and discards the result.
void Definitions::Ahead::Drop() noexcept {
    if (!made_.valid()) return;
    cancelled_ = true;
    made_.wait();
    made_ = {};
}

Definitions::Definitions(const std::vector<DB_THREAT>& records) {
    for (const DB_THREAT& record : records) Append(record);
}

Definitions::Definitions(std::initializer_list<DB_THREAT> records) {
    for (const DB_THREAT& record : records) Append(record);
}

// The background build is dropped before any of the vectors is reserved, so none is reallocated
// while the build runs.
void Definitions::Reserve(const Room& more) {
    ahead_.Drop();
    records_.reserve(records_.size() + more.records);
    fields_.reserve(fields_.size() + more.fields);
    values_.reserve(values_.size() + more.values);
    texts_.reserve(texts_.size() + more.textBytes);
}

// An empty text gets a default Text and leaves the buffer alone. Offsets and lengths are 32-bit,
// so a buffer that would pass the uint32 maximum throws. For example, with 100 bytes stored, "abc"
// gets {100, 3} and the buffer grows to 103.
Definitions::Text Definitions::AddText(std::string_view text) {
    if (text.empty()) return {};
    if (texts_.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("definitions text");
    const Text t{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(text.size())};
    texts_.append(text);
    return t;
}

// When the previous record's text of the same kind is equal, it is reused, so consecutive records
// with the same type, Level or Action share their bytes.
Definitions::Text Definitions::AddRepeatedText(std::string_view text, int kind) {
    if (!records_.empty() && TextOf(records_.back().texts[kind]) == text) return records_.back().texts[kind];
    return AddText(text);
}

// Only kinds 1 to 3 (type, Level, Action) are shared; Name and Desc are always added. firstField
// is where this record's field descriptors will begin, and fieldCount is capped at 65535.
Definitions::Entry Definitions::NewEntry(const std::string_view (&texts)[5], std::size_t fieldCount) {
    Changing();
    Entry entry;
    for (int i = 0; i < 5; ++i) entry.texts[i] = i >= 1 && i <= 3 ? AddRepeatedText(texts[i], i) : AddText(texts[i]);
    entry.firstField = static_cast<std::uint32_t>(fields_.size());
    entry.fieldCount = static_cast<std::uint16_t>(std::min<std::size_t>(fieldCount, 0xFFFF));
    return entry;
}

// A field number below 64 sets its bit in listedBelow64; number 12, for example, sets 0x1000.
void Definitions::ListField(Entry& entry, std::uint32_t first, std::uint32_t count, std::uint16_t number, bool seeded) {
    fields_.emplace_back(first, count, number, seeded);
    ++entry.listedFields;
    if (number < 64) entry.listedBelow64 |= std::uint64_t{1} << number;
}

// A field holding only the empty placeholder is not listed. If the first value is empty, the field
// is seeded: that placeholder is not stored but is counted. For example, {"", "a", "b"} stores two
// slots with count 3. An empty vector is listed with count 0.
void Definitions::Append(const DB_THREAT& record) {
    const std::string_view texts[5] = {record.Name, record.type, record.Level, record.Action, record.Desc};
    Entry entry = NewEntry(texts, record.Fields.size());
    for (std::size_t f = 0; f < entry.fieldCount; ++f) {
        const auto& values = record.Fields[f].sValues;
        // Only the seeded placeholder: nothing to keep.
        if (values.size() == 1 && values[0].empty()) continue;
        const auto first = static_cast<std::uint32_t>(values_.size());
        const bool seeded = !values.empty() && values[0].empty();
        for (std::size_t i = seeded ? 1 : 0; i < values.size(); ++i) values_.push_back(AddText(values[i]));
        ListField(entry, first, static_cast<std::uint32_t>(values.size()), static_cast<std::uint16_t>(f), seeded);
    }
    records_.push_back(entry);
}

// A stable sort keeps each field's values in the order read. Values whose field is at or beyond
// fieldCount are dropped; after sorting they are all at the end. Every listed field is seeded,
// with count equal to the stored values plus 1, and fields without read values are not listed.
void Definitions::Append(const std::string_view (&texts)[5], std::size_t fieldCount, std::vector<ReadValue>& values) {
    Entry entry = NewEntry(texts, fieldCount);
    // By field, each field's values in the order read; they mostly come sorted already.
    const auto byField = [](const ReadValue& a, const ReadValue& b) { return a.field < b.field; };
    if (!std::is_sorted(values.begin(), values.end(), byField)) std::stable_sort(values.begin(), values.end(), byField);
    for (std::size_t i = 0; i < values.size();) {
        const std::uint16_t f = values[i].field;
        if (f >= entry.fieldCount) break;
        const auto first = static_cast<std::uint32_t>(values_.size());
        for (; i < values.size() && values[i].field == f; ++i) values_.push_back(AddText(values[i].text));
        ListField(entry, first, static_cast<std::uint32_t>(values_.size() - first) + 1, f, true);
    }
    records_.push_back(entry);
}

// An unlisted field acts as a single placeholder (count 1), and writing an empty text to a
// placeholder does nothing. A nonempty placeholder makes the whole store be rebuilt. Otherwise a
// seeded field shifts the slot by one: with i = 2, the slot written is first + 1.
void Definitions::SetValue(std::size_t r, std::size_t f, std::size_t i, std::string_view text) {
    if (r >= records_.size() || f >= records_[r].fieldCount) throw std::out_of_range("definition field");
    const Field* field = Listed(r, f);
    const std::size_t count = field != nullptr ? field->count : 1;
    if (i >= count) throw std::out_of_range("definition value");
    const bool placeholder = field == nullptr || (field->seeded && i == 0);
    if (placeholder && text.empty()) return;
    if (placeholder) {
        // The unstored placeholder gets a text: the definitions are stored again with it.
        DB_THREAT whole = Record(r);
        whole.Fields[f].sValues[0] = std::string(text);
        Definitions copy;
        for (std::size_t k = 0; k < records_.size(); ++k) copy.Append(k == r ? whole : Record(k));
        *this = std::move(copy);
        return;
    }
    Changing();
    values_[field->first + (field->seeded ? i - 1 : i)] = AddText(text);
}

// at() throws for an r out of range. Every field up to fieldCount is rebuilt from its value list,
// placeholders included.
DB_THREAT Definitions::Record(std::size_t r) const {
    DB_THREAT record;
    const Entry& entry = records_.at(r);
    std::string* texts[] = {&record.Name, &record.type, &record.Level, &record.Action, &record.Desc};
    for (int i = 0; i < 5; ++i) texts[i]->assign(TextOf(entry.texts[i]));
    record.Fields.resize(entry.fieldCount);
    for (std::size_t f = 0; f < entry.fieldCount; ++f) record.Fields[f].sValues = Values(r, f).Copy();
    return record;
}

std::vector<DB_THREAT> Definitions::Records() const {
    std::vector<DB_THREAT> out;
    out.reserve(records_.size());
    for (std::size_t r = 0; r < records_.size(); ++r) out.push_back(Record(r));
    return out;
}

}  // namespace vantrell
