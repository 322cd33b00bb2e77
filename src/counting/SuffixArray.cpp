#include "counting/SuffixArray.h"

#include "counting/HugePages.h"

#include <algorithm>
#include <memory>

namespace lexomira {
namespace {

// The top bit of a symbol marks an S-type position (its suffix is smaller than the next one), so
// one load gives both the symbol and its type.
constexpr std::uint32_t sType = 0x80000000U;

inline std::uint32_t symbol(std::uint32_t v)
{
    return v & ~sType;
}

inline bool isS(const std::uint32_t* s, std::int32_t i)
{
    return (s[i] & sType) != 0;
}

inline bool isLms(const std::uint32_t* s, std::int32_t i)
{
    return i > 0 && isS(s, i) && !isS(s, i - 1);
}

// Induced sorting after Nong, Zhang and Chan (2009). Symbols of s are below 2^31 and at most
// `upper`; their type bits are set here and cleared again before returning. The suffix array is
// written to sa[0, n).
void sais(std::uint32_t* s, std::int32_t* sa, std::int32_t n, std::uint32_t upper)
{
    if (n == 1) {
        sa[0] = 0;
        return;
    }
    if (n == 2) {
        const bool ascending = std::lexicographical_compare(s, s + 2, s + 1, s + 2);
        sa[0] = ascending ? 0 : 1;
        sa[1] = ascending ? 1 : 0;
        return;
    }

    for (std::int32_t i = n - 2; i >= 0; --i) {
        const bool smaller = s[i] == symbol(s[i + 1]) ? isS(s, i + 1) : s[i] < symbol(s[i + 1]);
        if (smaller)
            s[i] |= sType;
    }

    // Bucket starts: bucketL[c] = first slot of c's L-type suffixes, bucketS[c] = first slot of its
    // S-type ones; bucketL[c + 1] is also the end of c's bucket.
    std::vector<std::int32_t> bucketL(std::size_t(upper) + 2, 0), bucketS(std::size_t(upper) + 2, 0);
    for (std::int32_t i = 0; i < n; ++i) {
        if (!isS(s, i))
            ++bucketS[symbol(s[i])];
        else
            ++bucketL[std::size_t(symbol(s[i])) + 1];
    }
    for (std::uint32_t c = 0; c <= upper; ++c) {
        bucketS[c] += bucketL[c];
        if (c < upper)
            bucketL[c + 1] += bucketS[c];
    }

    std::vector<std::int32_t> cursor(std::size_t(upper) + 2);
    // Places the LMS suffixes lms[0, count) in their buckets' S-ends and induces all others from them.
    auto induce = [&](const std::int32_t* lms, std::int32_t count) {
        std::fill(sa, sa + n, -1);
        std::copy(bucketS.begin(), bucketS.end(), cursor.begin());
        for (std::int32_t k = 0; k < count; ++k)
            sa[cursor[symbol(s[lms[k]])]++] = lms[k];
        std::copy(bucketL.begin(), bucketL.end(), cursor.begin());
        sa[cursor[symbol(s[n - 1])]++] = n - 1;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t v = sa[i];
            if (v >= 1 && !isS(s, v - 1))
                sa[cursor[symbol(s[v - 1])]++] = v - 1;
        }
        std::copy(bucketL.begin(), bucketL.end(), cursor.begin());
        for (std::int32_t i = n - 1; i >= 0; --i) {
            const std::int32_t v = sa[i];
            if (v >= 1 && isS(s, v - 1))
                sa[--cursor[std::size_t(symbol(s[v - 1])) + 1]] = v - 1;
        }
    };

    std::vector<std::int32_t> lms; // LMS positions in text order, later reused
    for (std::int32_t i = 1; i < n; ++i) {
        if (isLms(s, i))
            lms.push_back(i);
    }
    const auto m = std::int32_t(lms.size());
    if (m == 0) {
        induce(lms.data(), 0);
    } else {
        induce(lms.data(), m);

        // The LMS positions in their induced order, gathered at the front of sa.
        std::int32_t sorted = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            if (isLms(s, sa[i]))
                sa[sorted++] = sa[i];
        }
        // Name the LMS substrings (equal substrings, equal names) into the free back part of sa:
        // LMS positions are at least two apart, so position p can use slot m + p / 2.
        std::fill(sa + m, sa + n, -1);
        std::uint32_t names = 0;
        sa[m + sa[0] / 2] = 0;
        for (std::int32_t i = 1; i < m; ++i) {
            const std::int32_t l = sa[i - 1], r = sa[i];
            bool same = true;
            for (std::int32_t d = 0;; ++d) {
                if (l + d == n || r + d == n || s[l + d] != s[r + d]) {
                    same = false;
                    break;
                }
                if (d > 0 && (isLms(s, l + d) || isLms(s, r + d))) {
                    same = isLms(s, l + d) && isLms(s, r + d);
                    break;
                }
            }
            if (!same)
                ++names;
            sa[m + r / 2] = std::int32_t(names);
        }
        // The reduced text: the names in text order.
        std::vector<std::uint32_t> reduced;
        reduced.reserve(std::size_t(m));
        for (std::int32_t i = m; i < n; ++i) {
            if (sa[i] >= 0)
                reduced.push_back(std::uint32_t(sa[i]));
        }
        if (names + 1 < std::uint32_t(m)) {
            sais(reduced.data(), sa, m, names);
        } else {
            // All names differ: the names are the ranks.
            for (std::int32_t i = 0; i < m; ++i)
                sa[reduced[std::size_t(i)]] = i;
        }
        releaseStorage(reduced);
        for (std::int32_t i = 0; i < m; ++i)
            sa[i] = lms[std::size_t(sa[i])];
        std::copy(sa, sa + m, lms.begin());
        induce(lms.data(), m);
    }

    for (std::int32_t i = 0; i < n; ++i)
        s[i] &= ~sType;
}

} // namespace

std::vector<std::int32_t> buildSuffixArray(std::span<std::uint32_t> text, std::uint32_t upper)
{
    std::vector<std::int32_t> sa;
    reserveLarge(sa, text.size());
    sa.resize(text.size());
    if (!text.empty())
        sais(text.data(), sa.data(), std::int32_t(text.size()), upper);
    return sa;
}

std::vector<std::int32_t> buildPermutedLcp(
    std::span<const std::uint32_t> text, const std::vector<std::int32_t>& suffixArray)
{
    const auto n = std::int32_t(text.size());
    // phi[p] = the suffix before p in the array (Kärkkäinen, Manzini and Puglisi), then overwritten
    // in place by plcp[p], which never drops by more than one from p to p + 1.
    std::vector<std::int32_t> phi;
    reserveLarge(phi, std::size_t(n));
    phi.resize(std::size_t(n), -1);
    for (std::int32_t i = 1; i < n; ++i)
        phi[suffixArray[i]] = suffixArray[i - 1];
    std::int32_t l = 0;
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t q = phi[p];
        if (q < 0) {
            phi[p] = 0;
            l = 0;
            continue;
        }
        while (p + l < n && q + l < n && text[p + l] == text[q + l] && text[p + l] != 0)
            ++l;
        phi[p] = l;
        if (l > 0)
            --l;
    }
    return phi;
}

} // namespace lexomira
