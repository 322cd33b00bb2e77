#include "counting/Vocabulary.h"

#include "counting/WordMap.h"

#include <algorithm>
#include <numeric>

namespace lexomira {
namespace {

// The first four code units, big-endian, so that comparing keys compares the words' starts.
std::uint64_t prefixKey(std::u16string_view w)
{
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 4; ++i)
        key = key << 16 | (i < w.size() ? w[i] : 0);
    return key;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD, as QString::toUtf8 does.
void appendUtf8(std::string& out, std::u16string_view w)
{
    for (std::size_t i = 0; i < w.size(); ++i) {
        char32_t c = w[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
            else
                c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | c >> 6));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | c >> 12));
            out.push_back(char(0x80 | (c >> 6 & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | c >> 18));
            out.push_back(char(0x80 | (c >> 12 & 0x3F)));
            out.push_back(char(0x80 | (c >> 6 & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

} // namespace

Vocabulary::Vocabulary(const WordMap& map, std::vector<std::uint32_t>& rankOf)
{
    const std::size_t count = map.size();
    struct Entry {
        std::uint64_t key;
        std::uint32_t id;
    };
    std::vector<Entry> order(count);
    std::size_t units = 0;
    for (std::uint32_t id = 1; id <= count; ++id) {
        order[id - 1] = { prefixKey(map.word(id)), id };
        units += map.word(id).size();
    }
    // u16string_view compares char16_t values, which are UTF-16 code units.
    std::sort(order.begin(), order.end(), [&map](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : map.word(a.id) < map.word(b.id);
    });

    rankOf.assign(count + 1, 0);
    m_pool.reserve(units);
    m_offsets.reserve(count + 1);
    m_offsets.push_back(0);
    m_utf8.reserve(units + units / 2);
    m_utf8Offsets.reserve(count + 1);
    m_utf8Offsets.push_back(0);
    m_innerControl.reserve(count);
    for (std::size_t rank = 0; rank < count; ++rank) {
        const std::u16string_view w = map.word(order[rank].id);
        rankOf[order[rank].id] = static_cast<std::uint32_t>(rank + 1);
        m_pool.insert(m_pool.end(), w.begin(), w.end());
        m_offsets.push_back(static_cast<std::uint32_t>(m_pool.size()));
        appendUtf8(m_utf8, w);
        const bool innerControl = std::any_of(w.begin() + 1, w.end(), [](char16_t c) { return c < u' '; });
        m_innerControl.push_back(innerControl);
        m_anyInnerControl = m_anyInnerControl || innerControl;
        m_utf8Offsets.push_back(m_utf8.size());
    }
}

} // namespace lexomira
