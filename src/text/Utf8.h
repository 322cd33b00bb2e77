// UTF-8 and UTF-16, the one decoder and encoder of the program: the readers decode documents and
// file names with it, the vocabulary encodes words. A well-formed sequence is in shortest form, is
// no surrogate and stays at or below U+10FFFF; anything else is malformed.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lexomira::utf8 {

// The length of the sequence at p (p < end): 1 to 4 when well formed, 0 when malformed, -1 when
// [p, end) ends inside a sequence that is well formed so far.
inline int sequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned c = p[0];
    if (c < 0x80)
        return 1;
    const int n = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (n == 0)
        return 0;
    for (int i = 1; i < n; ++i) {
        if (p + i == end)
            return -1;
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        if (i == 1
            && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90)
                || (c == 0xF4 && p[1] >= 0x90)))
            return 0; // overlong, a surrogate, or beyond U+10FFFF
    }
    return n;
}

// The code point of the well-formed sequence of n bytes at p.
inline char32_t codePoint(const unsigned char* p, int n)
{
    if (n == 1)
        return p[0];
    char32_t code = p[0] & (0xFF >> (n + 1));
    for (int i = 1; i < n; ++i)
        code = (code << 6) | (p[i] & 0x3F);
    return code;
}

// The next character at p (p < end), p moved past it: a malformed or cut sequence is U+FFFD for its
// first byte.
inline char32_t next(const unsigned char*& p, const unsigned char* end)
{
    if (*p < 0x80)
        return *p++;
    const int n = sequenceLength(p, end);
    if (n <= 0) {
        ++p;
        return 0xFFFD;
    }
    const char32_t code = codePoint(p, n);
    p += n;
    return code;
}

// Whether all of [data, data + length) is well formed; with `cutEndAllowed`, a sequence cut by the
// end counts as well formed (the bytes are the head of something longer).
inline bool isValid(const char* data, std::size_t length, bool cutEndAllowed = false)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + length;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = sequenceLength(p, end);
        if (n == 0)
            return false;
        if (n < 0)
            return cutEndAllowed;
        p += n;
    }
    return true;
}

// Writes c as one or two UTF-16 code units at out; returns the end of what was written.
inline char16_t* putUtf16(char32_t c, char16_t* out)
{
    if (c < 0x10000) {
        *out++ = static_cast<char16_t>(c);
    } else {
        *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    return out;
}

// Decodes text an XML parser has checked (well formed) to `out`, which has room for `length` code
// units; returns the end of what was written. A sequence cut by the end is dropped rather than read
// past it.
inline char16_t* decodeWellFormed(const char* data, std::size_t length, char16_t* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    const auto* end = in + length;
    while (in < end) {
#if defined(__SSE2__)
        // Sixteen ASCII bytes at a time are widened to sixteen code units.
        while (end - in >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            if (_mm_movemask_epi8(block) != 0)
                break;
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, zero));
            in += 16;
            out += 16;
        }
        if (in == end)
            break;
#endif
        const unsigned c = *in;
        if (c < 0x80) {
            *out++ = static_cast<char16_t>(c);
            ++in;
        } else if (c < 0xE0 && in + 1 < end) {
            *out++ = static_cast<char16_t>(((c & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if (c < 0xF0 && in + 2 < end) {
            *out++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
            in += 3;
        } else if (c >= 0xF0 && in + 3 < end) {
            out = putUtf16(
                ((c & 0x07) << 18) | ((in[1] & 0x3F) << 12) | ((in[2] & 0x3F) << 6) | (in[3] & 0x3F), out);
            in += 4;
        } else {
            break;
        }
    }
    return out;
}

// Writes the code point c (at most U+10FFFF) as UTF-8 at out, which has room for 4 bytes; returns
// the number of bytes written.
inline int putUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// UTF-16 text as UTF-8, one byte at a time to put(); an unpaired surrogate becomes U+FFFD, as
// QString::toUtf8 does.
template <typename Put> void forEachByteOf(std::u16string_view text, const Put& put)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            else
                c = 0xFFFD;
        }
        char bytes[4];
        const int n = putUtf8(c, bytes);
        for (int k = 0; k < n; ++k)
            put(bytes[k]);
    }
}

} // namespace lexomira::utf8
