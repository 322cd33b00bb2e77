#include "counting/Vocabulary.h"

#include "counting/WordMap.h"

#include <algorithm>
#include <numeric>

namespace lexomira {

Vocabulary::Vocabulary(const WordMap& map, std::vector<std::uint32_t>& rankOf)
{
    const std::size_t count = map.size();
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 1U);
    // u16string_view compares char16_t values, which are UTF-16 code units.
    std::sort(order.begin(), order.end(),
              [&map](std::uint32_t a, std::uint32_t b) { return map.word(a) < map.word(b); });

    rankOf.assign(count + 1, 0);
    m_offsets.reserve(count + 1);
    m_offsets.push_back(0);
    m_utf8Offsets.reserve(count + 1);
    m_utf8Offsets.push_back(0);
    for (std::size_t rank = 0; rank < count; ++rank) {
        const std::u16string_view w = map.word(order[rank]);
        rankOf[order[rank]] = static_cast<std::uint32_t>(rank + 1);
        m_pool.insert(m_pool.end(), w.begin(), w.end());
        m_offsets.push_back(static_cast<std::uint32_t>(m_pool.size()));
        const QByteArray utf8 = QStringView(w.data(), qsizetype(w.size())).toUtf8();
        m_utf8.append(utf8.constData(), std::size_t(utf8.size()));
        m_utf8Offsets.push_back(static_cast<std::uint32_t>(m_utf8.size()));
    }
}

}  // namespace lexomira
