#include "BLCore/BLJsonDocument.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <memory>
#include <vector>

// The library is built with threads; its classes must be seen as it saw them.
#define SIMDJSON_THREADS_ENABLED 1
#include <simdjson.h>

namespace {

using Element = simdjson::dom::element;
using Parser = simdjson::dom::parser;

// A parser keeps its buffers for the next text: each thread keeps a few
// parsers that have read small texts, so that reading a page allocates
// nothing. A document holds its parser while it lives.
constexpr std::size_t kKeptParsers = 2;
constexpr std::size_t kKeptCapacity = 1 << 20;

std::vector<std::unique_ptr<Parser>>& keptParsers()
{
    thread_local std::vector<std::unique_ptr<Parser>> parsers;
    return parsers;
}

std::unique_ptr<Parser> takeParser()
{
    auto& kept = keptParsers();
    if (kept.empty())
        return std::make_unique<Parser>();
    std::unique_ptr<Parser> parser = std::move(kept.back());
    kept.pop_back();
    return parser;
}

void giveBack(std::unique_ptr<Parser> parser)
{
    auto& kept = keptParsers();
    if (kept.size() < kKeptParsers && parser->capacity() <= kKeptCapacity)
        kept.push_back(std::move(parser));
}

bool holdsDoubleZero(const Element& element)
{
    switch (element.type()) {
    case simdjson::dom::element_type::DOUBLE:
        return double(element) == 0.0;
    case simdjson::dom::element_type::ARRAY:
        for (const Element child : simdjson::dom::array(element)) {
            if (holdsDoubleZero(child))
                return true;
        }
        return false;
    case simdjson::dom::element_type::OBJECT:
        for (const simdjson::dom::key_value_pair member : simdjson::dom::object(element)) {
            if (holdsDoubleZero(member.value))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// A number whose digits before the exponent are not all zero, yet whose
// value is zero: it underflowed.
bool underflows(std::string_view number)
{
    const std::size_t exponent = number.find_first_of("eE");
    if (number.substr(0, exponent).find_first_of("123456789") == std::string_view::npos)
        return false;
    // from_chars, unlike strtod, ignores the process locale.
    double value = 1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc::result_out_of_range || value == 0.0;
}

// Any number of a valid JSON text that underflows; strings are skipped.
bool holdsUnderflow(std::string_view json)
{
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            for (++i; json[i] != '"'; ++i) {
                if (json[i] == '\\')
                    ++i;
            }
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t end = json.find_first_not_of("+-.0123456789eE", i);
            const std::string_view number = json.substr(i, end - i);
            if (underflows(number))
                return true;
            i += number.size();
        } else {
            ++i;
        }
    }
    return false;
}

// QJsonDocument refuses a number whose decimal text has a non-zero digit
// yet reads as zero (an underflow), where the parser gives 0. The text is
// searched for one only when the parsed values hold a zero written as a
// fraction or with an exponent, which is rare in answers.
bool underflowsForQt(const Element& root, std::string_view json)
{
    return holdsDoubleZero(root) && holdsUnderflow(json);
}

// QJsonDocument drops a byte order mark that opens a text, where the
// parser keeps it; marks are rare enough in answers to leave them all to
// QJsonDocument.
bool holdsByteOrderMark(std::string_view json)
{
    return json.find("\xEF\xBB\xBF") != std::string_view::npos;
}

} // namespace

struct BLJsonDocument::Parsed {
    std::unique_ptr<Parser> parser = takeParser();
    Element root;

    Parsed() = default;
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
    ~Parsed() { giveBack(std::move(parser)); }
};

BLJsonDocument::BLJsonDocument(const QByteArray& json)
    : m_parsed(std::make_unique<Parsed>())
{
    // The parser reads past the end of its input in wide steps: it copies a
    // text that has no room for that after it.
    const auto parsed = m_parsed->parser->parse(json.constData(), std::size_t(json.size()), true);
    if (parsed.error() != simdjson::SUCCESS)
        return;
    m_parsed->root = parsed.value_unsafe();
    // QJsonDocument takes only an object or an array as the top value.
    const bool container = m_parsed->root.is_object() || m_parsed->root.is_array();
    const std::string_view text(json.constData(), std::size_t(json.size()));
    m_read = container && !holdsByteOrderMark(text) && !underflowsForQt(m_parsed->root, text);
}

BLJsonDocument::~BLJsonDocument() = default;

BLJsonView BLJsonDocument::root() const
{
    BLJsonView view;
    if (!m_read)
        return view;
    view.m_present = true;
    static_assert(sizeof(Element) <= sizeof(view.m_element));
    std::memcpy(view.m_element, &m_parsed->root, sizeof(Element));
    return view;
}
