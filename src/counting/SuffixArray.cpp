#include "counting/SuffixArray.h"

#include <algorithm>

namespace lexomira {
namespace {

// Induced sorting after Nong, Zhang and Chan (2009). `Symbol` is the text's value type: the input
// holds word numbers, the recursion holds names of LMS substrings.
template <typename Symbol>
std::vector<std::int32_t> sais(const Symbol* s, std::int32_t n, std::int32_t upper)
{
    if (n == 0)
        return {};
    if (n == 1)
        return {0};
    if (n == 2)
        return s[0] < s[1] ? std::vector<std::int32_t>{0, 1} : std::vector<std::int32_t>{1, 0};

    std::vector<std::int32_t> sa(std::size_t(n), 0);
    std::vector<bool> isS(std::size_t(n), false);  // S-type: smaller than the suffix that follows
    for (std::int32_t i = n - 2; i >= 0; --i)
        isS[i] = s[i] == s[i + 1] ? isS[i + 1] : s[i] < s[i + 1];

    // Bucket starts: sumL[c] = first slot of c's L-type suffixes, sumS[c] = first slot of its S-type.
    std::vector<std::int32_t> sumL(std::size_t(upper) + 2, 0), sumS(std::size_t(upper) + 2, 0);
    for (std::int32_t i = 0; i < n; ++i) {
        if (!isS[i])
            ++sumS[s[i]];
        else
            ++sumL[std::size_t(s[i]) + 1];
    }
    for (std::int32_t c = 0; c <= upper; ++c) {
        sumS[c] += sumL[c];
        if (c < upper)
            sumL[c + 1] += sumS[c];
    }

    std::vector<std::int32_t> bucket(std::size_t(upper) + 2);
    auto induce = [&](const std::vector<std::int32_t>& lms) {
        std::fill(sa.begin(), sa.end(), -1);
        std::copy(sumS.begin(), sumS.end(), bucket.begin());
        for (const std::int32_t d : lms) {
            if (d != n)
                sa[bucket[s[d]]++] = d;
        }
        std::copy(sumL.begin(), sumL.end(), bucket.begin());
        sa[bucket[s[n - 1]]++] = n - 1;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t v = sa[i];
            if (v >= 1 && !isS[v - 1])
                sa[bucket[s[v - 1]]++] = v - 1;
        }
        std::copy(sumL.begin(), sumL.end(), bucket.begin());
        for (std::int32_t i = n - 1; i >= 0; --i) {
            const std::int32_t v = sa[i];
            if (v >= 1 && isS[v - 1])
                sa[--bucket[std::size_t(s[v - 1]) + 1]] = v - 1;
        }
    };

    std::vector<std::int32_t> lmsIndex(std::size_t(n) + 1, -1);
    std::vector<std::int32_t> lms;
    for (std::int32_t i = 1; i < n; ++i) {
        if (!isS[i - 1] && isS[i]) {
            lmsIndex[i] = std::int32_t(lms.size());
            lms.push_back(i);
        }
    }
    const auto m = std::int32_t(lms.size());

    induce(lms);

    if (m > 0) {
        std::vector<std::int32_t> sortedLms;
        sortedLms.reserve(std::size_t(m));
        for (const std::int32_t v : sa) {
            if (lmsIndex[v] != -1)
                sortedLms.push_back(v);
        }
        // Name the LMS substrings: equal substrings get equal names.
        std::vector<std::int32_t> reduced(static_cast<std::size_t>(m));
        std::int32_t names = 0;
        reduced[lmsIndex[sortedLms[0]]] = 0;
        for (std::int32_t i = 1; i < m; ++i) {
            std::int32_t l = sortedLms[i - 1], r = sortedLms[i];
            const std::int32_t endL = lmsIndex[l] + 1 < m ? lms[lmsIndex[l] + 1] : n;
            const std::int32_t endR = lmsIndex[r] + 1 < m ? lms[lmsIndex[r] + 1] : n;
            bool same = true;
            if (endL - l != endR - r) {
                same = false;
            } else {
                while (l < endL && s[l] == s[r]) {
                    ++l;
                    ++r;
                }
                if (l == n || s[l] != s[r])
                    same = false;
            }
            if (!same)
                ++names;
            reduced[lmsIndex[sortedLms[i]]] = names;
        }
        lmsIndex = {};
        const std::vector<std::int32_t> reducedSa = sais(reduced.data(), m, names);
        reduced = {};
        for (std::int32_t i = 0; i < m; ++i)
            sortedLms[i] = lms[reducedSa[i]];
        induce(sortedLms);
    }
    return sa;
}

}  // namespace

std::vector<std::int32_t> buildSuffixArray(std::span<const std::uint32_t> text, std::uint32_t upper)
{
    return sais(text.data(), std::int32_t(text.size()), std::int32_t(upper));
}

std::vector<std::int32_t> buildPermutedLcp(std::span<const std::uint32_t> text,
                                           const std::vector<std::int32_t>& suffixArray)
{
    const auto n = std::int32_t(text.size());
    // phi[p] = the suffix before p in the array (Kärkkäinen, Manzini and Puglisi), then overwritten
    // in place by plcp[p], which never drops by more than one from p to p + 1.
    std::vector<std::int32_t> phi(std::size_t(n), -1);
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

}  // namespace lexomira
