#include "documents/text/CodePages.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>

namespace lexomira::documents {

namespace {

static_assert(std::endian::native == std::endian::little, "UTF-16LE is the native order");

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The iconv name of a Windows code page number.
std::string iconvName(int codePage)
{
    switch (codePage) {
    case 10000:
        return "MACINTOSH";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    case 65001:
        return "UTF-8";
    default:
        break;
    }
    char name[24];
    std::snprintf(name, sizeof name, "CP%d", codePage);
    return name;
}

// The code pages RTF writers name; no other number reaches iconv, so a file cannot make the
// decoder open converters without end.
constexpr int kWindowsCodePages[]
    = { 437, 708, 720, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, 874, 932, 936,
          949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 1361, 10000, 20127, 28591, 65001 };

bool isWindowsCodePage(int codePage)
{
    return std::binary_search(std::begin(kWindowsCodePages), std::end(kWindowsCodePages), codePage);
}

bool isDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361
        || codePage == 65001;
}

bool isWindowsSingleByte(int codePage)
{
    return codePage >= 1250 && codePage <= 1258;
}

// Fills `table` with iconv's character for each byte of a single-byte code page. Windows reads
// these code pages byte by byte, without composing base and mark.
void fillSingleByteTable(iconv_t handle, int codePage, char16_t* table)
{
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char16_t out[4] = { 0xFFFD, 0, 0, 0 };
        char* inPtr = &in;
        std::size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        const bool ok = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        iconv(handle, nullptr, nullptr, &outPtr, &outLeft);
        const bool one = outLeft == sizeof out - sizeof(char16_t);
        table[b] = ok && inLeft == 0 && one ? out[0] : char16_t { 0xFFFD };
        // Windows gives the unassigned bytes of its single-byte code pages in 0x80-0x9F as the C1
        // control of the same number.
        if (table[b] == 0xFFFD && b >= 0x80 && b < 0xA0 && isWindowsSingleByte(codePage))
            table[b] = static_cast<char16_t>(b);
    }
    if (codePage == 10000) {
        // Mac Roman as Windows reads it: the increment sign, and the Apple logo at Apple's own
        // private-use code point (the C library has a Greek delta and a code point of its own).
        table[0xC6] = 0x2206;
        table[0xF0] = 0xF8FF;
    }
}

} // namespace

CodePageTable singleByteCodePageTable(int codePage)
{
    CodePageTable table {};
    for (int b = 0; b < 256; ++b)
        table[b] = fromWindows1252(static_cast<unsigned char>(b));
    if (codePage == kDefaultCodePage || !isWindowsCodePage(codePage) || isDoubleByte(codePage))
        return table;
    const iconv_t handle = iconv_open("UTF-16LE", iconvName(codePage).c_str());
    if (handle == kNoConverter)
        return table;
    fillSingleByteTable(handle, codePage, table.data());
    iconv_close(handle);
    return table;
}

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 2:
        return kSymbolCodePage;
    case 77:
        return 10000; // Macintosh
    case 128:
        return 932; // Shift JIS
    case 129:
        return 949; // Hangul
    case 130:
        return 1361; // Johab
    case 134:
        return 936; // GB 2312
    case 136:
        return 950; // Big5
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 163:
        return 1258; // Vietnamese
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    case 204:
        return 1251; // Russian
    case 222:
        return 874; // Thai
    case 238:
        return 1250; // Eastern European
    case 254:
        return 437; // PC 437
    case 255:
        return 850; // OEM
    default:
        return 0;
    }
}

CodePageDecoder::~CodePageDecoder()
{
    for (const auto& c : m_converters) {
        if (c->handle)
            iconv_close(static_cast<iconv_t>(c->handle));
    }
}

CodePageDecoder::Converter* CodePageDecoder::converter(int codePage)
{
    if (codePage != kSymbolCodePage && !isWindowsCodePage(codePage))
        codePage = 0; // one entry stands for every code page not known
    for (const auto& c : m_converters) {
        if (c->codePage == codePage)
            return c.get();
    }
    auto c = std::make_unique<Converter>();
    c->codePage = codePage;
    if (codePage == kSymbolCodePage) {
        c->singleByte = true;
        for (int b = 0; b < 256; ++b)
            c->table[b] = static_cast<char16_t>(0xF000 + b);
    } else if (isWindowsCodePage(codePage)) {
        const iconv_t handle = iconv_open("UTF-16LE", iconvName(codePage).c_str());
        if (handle != kNoConverter) {
            c->handle = handle;
            c->singleByte = !isDoubleByte(codePage);
            if (c->singleByte)
                fillSingleByteTable(handle, codePage, c->table);
        }
    }
    m_converters.push_back(std::move(c));
    return m_converters.back().get();
}

bool CodePageDecoder::knows(int codePage)
{
    const Converter* c = converter(codePage);
    return c->singleByte || c->handle;
}

const char16_t* CodePageDecoder::singleByteTable(int codePage)
{
    const Converter* c = converter(codePage);
    if (!c->singleByte && !c->handle)
        c = converter(kDefaultCodePage);
    return c->singleByte ? c->table : nullptr;
}

void CodePageDecoder::decode(int codePage, const char* data, std::size_t length, std::u16string& out)
{
    if (const char16_t* table = singleByteTable(codePage)) {
        for (std::size_t i = 0; i < length; ++i)
            out.push_back(table[static_cast<unsigned char>(data[i])]);
        return;
    }
    void* handle = converter(codePage)->handle;
    if (!handle) {
        for (std::size_t i = 0; i < length; ++i)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(data[i])));
        return;
    }
    const auto cd = static_cast<iconv_t>(handle);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    // Each byte gives at most one UTF-16 code unit in the code pages Word writes; the room grows
    // when one of iconv's (e.g. 1258, which may split a character into base and mark) gives more.
    std::size_t used = out.size();
    out.resize(used + length + 8);
    char* in = const_cast<char*>(data);
    std::size_t inLeft = length;
    while (true) {
        char* outPtr = reinterpret_cast<char*>(out.data() + used);
        std::size_t outLeft = (out.size() - used) * sizeof(char16_t);
        const std::size_t result = inLeft > 0 ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                              : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        const int error = errno;
        used = static_cast<std::size_t>(reinterpret_cast<char16_t*>(outPtr) - out.data());
        if (result != static_cast<std::size_t>(-1)) {
            if (inLeft == 0)
                break; // the shift state is flushed too
            continue;
        }
        if (error == E2BIG) {
            out.resize(out.size() + inLeft + 8);
            continue;
        }
        // An invalid or incomplete sequence: one replacement character for its first byte.
        if (used == out.size())
            out.resize(out.size() + inLeft + 8);
        out[used++] = 0xFFFD;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
}

} // namespace lexomira::documents
