// The distinct lower-case words of one count, numbered 1..size() in UTF-16 code-unit order, so that
// comparing word numbers compares the words. Number 0 is the paragraph end in a word sequence.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexomira {

class WordMap;

class Vocabulary {
public:
    Vocabulary() = default;
    // Takes the words of map and returns, through rankOf, each map id's new number (index = map id);
    // sorts and copies them on up to `threads` threads.
    Vocabulary(const WordMap& map, std::vector<std::uint32_t>& rankOf, std::size_t threads = 1);

    std::size_t size() const { return m_offsets.empty() ? 0 : m_offsets.size() - 1; }
    std::u16string_view word(std::uint32_t number) const
    {
        return { m_pool.data() + m_offsets[number - 1], m_offsets[number] - m_offsets[number - 1] };
    }
    // The number of a word, 0 when it is not one of these (numbers follow UTF-16 order).
    std::uint32_t numberOf(std::u16string_view word) const;
    // Whether the word holds a character below the space after its first one (a line break, a
    // cell mark ...): only then can the order of joined phrases differ from word order.
    bool hasInnerControl(std::uint32_t number) const { return m_innerControl[number - 1] != 0; }
    bool anyInnerControl() const { return m_anyInnerControl; }

    std::string_view utf8(std::uint32_t number) const
    {
        return { m_utf8.data() + m_utf8Offsets[number - 1],
            m_utf8Offsets[number] - m_utf8Offsets[number - 1] };
    }

    // Ask the processor for a word's place in the UTF-8 text, then (once that is at hand) for its
    // UTF-8 entry, ahead of their use.
    void prefetchUtf8Offset(std::uint32_t number) const
    {
        __builtin_prefetch(m_utf8Offsets.data() + number - 1);
    }
    void prefetchUtf8(std::uint32_t number) const
    {
        __builtin_prefetch(m_utf8.data() + m_utf8Offsets[number - 1]);
    }

private:
    std::vector<char16_t> m_pool;
    std::vector<std::uint32_t> m_offsets;
    std::vector<std::uint8_t> m_innerControl; // a byte a word, so that threads can set them side by side
    bool m_anyInnerControl = false;
    std::string m_utf8;
    // 64 bits: the UTF-8 text may pass 4 GiB where the UTF-16 text (held below 2^32 units) does not.
    std::vector<std::uint64_t> m_utf8Offsets;
};

} // namespace lexomira
