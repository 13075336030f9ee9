/*
 * Builds a JSON document from text while holding it to size, depth and entry limits. Parse refuses
 * an oversized text outright, then runs nlohmann's SAX parser, whose events reach a builder that
 * places values in the tree and returns false to stop at a breach. The iterators and the builder
 * share one cursor variable in Parse: advancing an iterator writes it, and the builder reads it to
 * learn the position. On failure the builder keeps a message and a byte offset, which Parse turns
 * into one error with line and column.
 */
#include "platform/data/detail/JsonReader.h"
#include <nlohmann/json.hpp>
#include <iterator>
#include <vector>

namespace pb {
namespace {

// A larger unit is used when it divides the count exactly, so no figure is rounded: 2048 gives "2
// KiB", 1536 stays "1536 bytes".
std::string Size(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// The parser reads through this, so that a limit met in the middle of the
// text can say where: the SAX events themselves carry no position.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    // Points at a variable outside the iterator, so copies made by the parser report to the same
    // place.
    const char** cursor = nullptr;

    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        *cursor = ++at;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& o) const { return at == o.at; }
    bool operator!=(const CountingIterator& o) const { return at != o.at; }
};

// Builds the document as nlohmann's own DOM parser does, refusing whatever
// passes a limit. Containers on the stack are never moved while open: a value
// is only ever added to the innermost one.
template <class Json>
class BoundedBuilder {
public:
    using string_t = typename Json::string_t;

    BoundedBuilder(Json& root, const char* begin, const char* const* cursor)
        : m_Root(root), m_Begin(begin), m_Cursor(cursor) {}

    bool null() { return Value(Json(nullptr)); }
    bool boolean(bool v) { return Value(Json(v)); }
    bool number_integer(typename Json::number_integer_t v) { return Value(Json(v)); }
    bool number_unsigned(typename Json::number_unsigned_t v) { return Value(Json(v)); }
    bool number_float(typename Json::number_float_t v, const string_t&) { return Value(Json(v)); }
    bool string(string_t& v) {
        if (v.size() > JsonReader::MAX_STRING_BYTES) return StringTooLong(v.size());
        return Value(Json(std::move(v)));
    }
    bool binary(typename Json::binary_t&) { return Fail("binary data is not JSON"); }
    bool start_object(size_t) { return Open(Json(nlohmann::detail::value_t::object)); }
    bool start_array(size_t) { return Open(Json(nlohmann::detail::value_t::array)); }
    bool key(string_t& k) {
        if (k.size() > JsonReader::MAX_STRING_BYTES) return StringTooLong(k.size());
        Json& object = *m_Stack.back();
        // Checked before the slot is made: an object that already holds 100000 members refuses the
        // next key.
        if (object.size() >= JsonReader::MAX_ENTRIES) return TooManyEntries("members");
        // A repeated key gets its existing slot back, so {"a":1,"a":2} ends as 2. The pointer is
        // used by the very next value, before another key can be added to this object and move its
        // members.
        m_Key = &object[k];
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool parse_error(size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
        m_At = position > 0 ? position - 1 : 0;
        if (ex.id == 406) { // read whole by then: point at its start
            // In "[1e400]" six bytes are counted when the number ends; less the token's five, that
            // is offset 1, the number's first digit.
            m_At = position >= token.size() ? position - token.size() : 0;
            m_Message = "the number " + token + " is too large";
            return false;
        }
        // "[json.exception.parse_error.101] parse error at line 2, column 16: syntax error ..."
        std::string what = ex.what();
        // The library's tag and position are cut off, since Parse puts line and column in the
        // error entry itself.
        if (size_t tag = what.find("] "); tag != std::string::npos) what = what.substr(tag + 2);
        if (what.rfind("parse error", 0) == 0)
            if (size_t colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
        m_Message = "malformed JSON: " + what;
        return false;
    }

    const std::string& message() const { return m_Message; }
    size_t at() const { return m_At; }

private:
    // Stores a scalar or a newly opened container and hands back its address in the tree; with no
    // container open it becomes the root. push_back may move earlier entries of the array, but
    // those are closed by then, so no pointer on the stack refers to them.
    bool Place(Json&& v, Json*& placed) {
        if (m_Stack.empty()) {
            m_Root = std::move(v);
            placed = &m_Root;
            return true;
        }
        Json& top = *m_Stack.back();
        if (top.is_array()) {
            if (top.size() >= JsonReader::MAX_ENTRIES) return TooManyEntries("entries");
            top.push_back(std::move(v));
            placed = &top.back();
        } else {
            *m_Key = std::move(v);
            placed = m_Key;
        }
        return true;
    }
    bool Value(Json&& v) {
        Json* placed = nullptr;
        return Place(std::move(v), placed);
    }
    bool Open(Json&& v) {
        // The stack holds the open containers, so the hundredth level is accepted and the next
        // refused.
        if (m_Stack.size() >= static_cast<size_t>(JsonReader::MAX_DEPTH))
            return Fail("nested deeper than " + std::to_string(JsonReader::MAX_DEPTH) + " levels (the limit)");
        Json* placed = nullptr;
        if (!Place(std::move(v), placed)) return false;
        m_Stack.push_back(placed);
        return true;
    }
    bool Close() {
        m_Stack.pop_back();
        return true;
    }
    bool StringTooLong(size_t n) {
        return Fail("a string of " + Size(n) + " is longer than the limit of " + Size(JsonReader::MAX_STRING_BYTES));
    }
    bool TooManyEntries(const char* what) {
        return Fail(std::string("more than ") + std::to_string(JsonReader::MAX_ENTRIES) + " " + what +
                    " in one " + (m_Stack.back()->is_array() ? "array" : "object") + " (the limit)");
    }
    bool Fail(std::string message) {
        // The cursor is one past the last byte read, so after 5 bytes the offset is 4. For an
        // over-long string that is its closing quote.
        const size_t read = static_cast<size_t>(*m_Cursor - m_Begin);
        m_At = read > 0 ? read - 1 : 0;
        m_Message = std::move(message);
        return false;
    }

    Json& m_Root;
    const char* m_Begin;
    const char* const* m_Cursor;
    std::vector<Json*> m_Stack;
    Json* m_Key = nullptr;
    std::string m_Message;
    size_t m_At = 0;
};

std::string LineColumn(std::string_view text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

} // namespace

template <class Json>
bool JsonReader::Parse(std::string_view text, const std::string& file, Json& out, ContentErrors& errors) {
    out = Json();
    if (text.size() > MAX_BYTES) {
        errors.Add(file, "", "the file is " + std::to_string(text.size()) + " bytes, more than the limit of " +
                                 Size(MAX_BYTES) + " for a JSON file");
        return false;
    }
    const char* cursor = text.data();
    BoundedBuilder<Json> builder(out, text.data(), &cursor);
    const CountingIterator first{text.data(), &cursor}, last{text.data() + text.size(), &cursor};
    if (Json::sax_parse(first, last, &builder)) return true;
    out = Json();
    errors.Add(file, LineColumn(text, builder.at()), builder.message());
    return false;
}

// The template's body is in this source file, so another Json type needs its own instantiation
// here to link.
template bool JsonReader::Parse<nlohmann::json>(std::string_view, const std::string&, nlohmann::json&, ContentErrors&);
template bool JsonReader::Parse<nlohmann::ordered_json>(std::string_view, const std::string&, nlohmann::ordered_json&,
                                                        ContentErrors&);

} // namespace pb
