/*
 * Holds the fixed set of configuration keywords, each with a value text, an integer and an
 * optional handler, all built from kDefaults in index order. The reader finds entries by name
 * without regard to ASCII letter case, stores their values and runs their handlers. The rest of
 * the program reads values and integers by KeywordIndex. FreeKeywordValues puts back the default
 * text of every entry that a line set.
 */
#include "config/keyword_table.h"

#include "platform/cp866.h"

namespace kestrum {

namespace {

constexpr std::string_view kYesNoMessage = "Возможные значения Yes и No"_cp866;

// Only a-z are folded, and bytes above 0x7F compare exactly: "yes" equals "YES", and the lengths
// must match first.
bool AsciiUpperEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

struct KeywordDefault {
  std::string_view keyword;
  const char* value;
  std::int32_t integer;
  bool yes_no;
};

// Entry i of the table takes row i, so the rows must stay in KeywordIndex order; rows marked
// yes_no get YesNoHandler.
constexpr std::array<KeywordDefault, KEYWORD_COUNT> kDefaults = {{
    {"Tovark.Log", nullptr, 0, false},
    {"Squish.Cfg", "Squish.cfg", 0, false},
    {"Out.File.Name", nullptr, 0, false},
    {"Period", nullptr, 0, false},
    {"NetArea", nullptr, 0, false},
    {"BadArea", nullptr, 0, false},
    {"DupeArea", nullptr, 0, false},
    {"LocalArea", nullptr, 0, false},
    {"EchoArea", nullptr, 0, false},
    {"DeletedArea", nullptr, 0, false},
    {"Ignore.Area", nullptr, 0, false},
    {"Ignore.Link", nullptr, 0, false},
    {"Show.Deleted.Area", nullptr, 1, true},
    {"Show.Unknown.Area", nullptr, 1, true},
    {"Screen.Wide", nullptr, 79, false},
    {"Min.Graph.Len", nullptr, 15, false},
    {"Debug", nullptr, 0, true},
    {"Out.Html.Name", nullptr, 0, false},
    {"Binkd.Log", nullptr, 0, false},
    {"Compare.Period", nullptr, 0, false},
    {"Node.Name", nullptr, 0, false},
    {"History.Base", nullptr, 0, false},
}};

// A null default leaves no value at all, which KeywordValue reports as nullptr rather than as an
// empty text.
void SetDefaultValue(KeywordEntry& entry, const KeywordDefault& def) {
  if (def.value != nullptr) {
    entry.value = def.value;
  } else {
    entry.value.reset();
  }
}

}  // namespace

const char* YesNoHandler(KeywordEntry& entry) {
  // An entry with no value is treated as empty text, which is neither YES nor NO and so is
  // refused.
  const std::string_view value = entry.value ? std::string_view(*entry.value) : std::string_view();
  if (AsciiUpperEquals(value, "YES")) {
    entry.integer = 1;
    return nullptr;
  }
  if (AsciiUpperEquals(value, "NO")) {
    entry.integer = 0;
    return nullptr;
  }
  // On refusal, the integer keeps its previous value.
  return kYesNoMessage.data();
}

KeywordTable::KeywordTable() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    KeywordEntry& entry = entries_[i];
    entry.keyword = kDefaults[i].keyword;
    SetDefaultValue(entry, kDefaults[i]);
    entry.integer = kDefaults[i].integer;
    if (kDefaults[i].yes_no) entry.handler = YesNoHandler;
  }
}

const char* KeywordTable::KeywordValue(int index) const {
  // An out-of-range index answers nullptr, and KeywordInt answers 0, which looks the same as a
  // real 0.
  if (index < 0 || index >= KEYWORD_COUNT) return nullptr;
  const KeywordEntry& entry = entries_[static_cast<std::size_t>(index)];
  return entry.value ? entry.value->c_str() : nullptr;
}

std::int32_t KeywordTable::KeywordInt(int index) const {
  if (index < 0 || index >= KEYWORD_COUNT) return 0;
  return entries_[static_cast<std::size_t>(index)].integer;
}

void KeywordTable::SetKeywordHandler(int index, KeywordHandler handler) {
  if (index < 0 || index >= KEYWORD_COUNT) return;
  // Replaces any handler already there, YesNoHandler included.
  entries_[static_cast<std::size_t>(index)].handler = std::move(handler);
}

KeywordEntry* KeywordTable::Find(std::string_view keyword) {
  for (KeywordEntry& entry : entries_) {
    if (AsciiUpperEquals(entry.keyword, keyword)) return &entry;
  }
  return nullptr;
}

void KeywordTable::FreeKeywordValues() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Only the value text goes back to the default; integer and times_set are left as they are.
    if (entries_[i].times_set != 0) SetDefaultValue(entries_[i], kDefaults[i]);
  }
}

}  // namespace kestrum
