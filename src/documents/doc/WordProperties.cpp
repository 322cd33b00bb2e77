#include "documents/doc/WordProperties.h"

#include "text/LittleEndian.h"

namespace lexomira::documents::doc {

namespace {

// Character properties the text depends on: deleted revisions and hidden text are left out, and a
// symbol (Insert Symbol) stands for the placeholder character Word stores in the text. The
// character style (istd) may make text hidden too.
constexpr std::uint16_t kSprmCFRMarkDel = 0x0800;
constexpr std::uint16_t kSprmCFVanish = 0x083C;
constexpr std::uint16_t kSprmCIstd = 0x4A30;
constexpr std::uint16_t kSprmCSymbol = 0x6A09;
// Word 6/95 numbers its property modifiers with one byte, and the same properties differently.
constexpr std::uint16_t kWord6SprmCFRMarkDel = 65;
constexpr std::uint16_t kWord6SprmCIstd = 80;
constexpr std::uint16_t kWord6SprmCFVanish = 92;
// Paragraph properties that make a paragraph mark the end of a nested table's cell or row.
constexpr std::uint16_t kSprmPFInnerTableCell = 0x244B;
constexpr std::uint16_t kSprmPFInnerTtp = 0x244C;

// The operand size of a Word 6/95 property modifier: its byte count, kVariable when a length byte
// precedes the operand, kVariable16 for a 16-bit length, kUnknown for a number Word 6 never wrote.
constexpr int kVariable = -1;
constexpr int kVariable16 = -2;
constexpr int kUnknown = -3;

int word6OperandSize(unsigned sprm)
{
    // Per range of numbers: paragraph (2-52), character (65-117), picture (119-124), section
    // (131-171) and table (182-207) properties.
    struct Range {
        unsigned first, last;
        int size;
    };
    static constexpr Range kSizes[] = {
        { 0, 0, 0 },
        { 2, 2, 2 },
        { 3, 3, kVariable },
        { 4, 11, 1 },
        { 12, 12, kVariable },
        { 13, 14, 1 },
        { 15, 15, kVariable },
        { 16, 19, 2 },
        { 20, 20, 4 },
        { 21, 22, 2 },
        { 23, 23, kVariable },
        { 24, 25, 1 },
        { 26, 28, 2 },
        { 29, 29, 1 },
        { 30, 36, 2 },
        { 37, 37, 1 },
        { 38, 43, 2 },
        { 44, 44, 1 },
        { 45, 49, 2 },
        { 50, 51, 1 },
        { 52, 52, 0 },
        { 64, 64, kVariable },
        { 65, 67, 1 },
        { 68, 68, kVariable },
        { 69, 69, 2 },
        { 70, 70, 4 },
        { 71, 71, 1 },
        { 72, 72, 2 },
        { 73, 73, 3 },
        { 74, 74, kVariable },
        { 75, 75, 1 },
        { 79, 79, kVariable },
        { 80, 80, 2 },
        { 81, 82, kVariable },
        { 83, 83, 0 },
        { 85, 92, 1 },
        { 93, 93, 2 },
        { 94, 94, 1 },
        { 95, 95, 3 },
        { 96, 97, 2 },
        { 98, 98, 1 },
        { 99, 99, 2 },
        { 100, 100, 1 },
        { 101, 101, 2 },
        { 102, 102, 1 },
        { 103, 103, kVariable },
        { 104, 104, 1 },
        { 105, 106, kVariable },
        { 107, 107, 2 },
        { 108, 108, kVariable },
        { 109, 112, 2 },
        { 113, 113, kVariable },
        { 115, 116, kVariable },
        { 117, 119, 1 },
        { 120, 120, kVariable },
        { 121, 124, 2 },
        { 131, 132, 1 },
        { 133, 133, kVariable },
        { 136, 137, 3 },
        { 138, 139, 1 },
        { 140, 141, 2 },
        { 142, 143, 1 },
        { 144, 145, 2 },
        { 146, 147, 1 },
        { 148, 149, 2 },
        { 150, 153, 1 },
        { 154, 157, 2 },
        { 158, 159, 1 },
        { 160, 161, 2 },
        { 162, 162, 1 },
        { 163, 163, 0 },
        { 164, 171, 2 },
        { 179, 179, kVariable },
        { 181, 181, kVariable },
        { 182, 184, 2 },
        { 185, 186, 1 },
        { 187, 187, 12 },
        { 188, 188, kVariable },
        { 189, 189, 2 },
        { 190, 190, kVariable16 },
        { 191, 191, kVariable },
        { 192, 192, 4 },
        { 193, 193, 5 },
        { 194, 194, 4 },
        { 195, 195, 2 },
        { 196, 196, 4 },
        { 197, 198, 2 },
        { 199, 199, 5 },
        { 200, 200, 4 },
        { 207, 207, kVariable },
    };
    for (const Range& range : kSizes)
        if (sprm >= range.first && sprm <= range.last)
            return range.size;
    return kUnknown;
}

// Calls `visit(sprm, operand)` for each property of a Word 6/95 list; stops at the first it cannot
// size or that runs over.
template <typename Visit> void forEachWord6Sprm(const unsigned char* sprms, std::size_t length, Visit visit)
{
    std::size_t at = 0;
    while (at < length) {
        const unsigned sprm = sprms[at++];
        const int size = word6OperandSize(sprm);
        std::size_t operand = 0;
        if (size == kUnknown)
            return;
        if (size == kVariable) {
            if (at >= length)
                return;
            operand = 1 + sprms[at];
        } else if (size == kVariable16) {
            if (at + 2 > length)
                return;
            operand = 2 + le16(sprms + at);
        } else {
            operand = static_cast<std::size_t>(size);
        }
        if (operand > length - at)
            return;
        if (operand > 0)
            visit(static_cast<std::uint16_t>(sprm), sprms + at);
        at += operand;
    }
}

// Calls `visit(sprm, operand)` for each property of a list; stops at the first that runs over.
template <typename Visit> void forEachSprm(const unsigned char* sprms, std::size_t length, Visit visit)
{
    std::size_t at = 0;
    while (at + 2 <= length) {
        const std::uint16_t sprm = le16(sprms + at);
        at += 2;
        std::size_t operand = 0;
        switch (sprm >> 13) {
        case 0:
        case 1:
            operand = 1;
            break;
        case 2:
        case 4:
        case 5:
            operand = 2;
            break;
        case 3:
            operand = 4;
            break;
        case 7:
            operand = 3;
            break;
        default: // variable length, the length first
            if (at >= length)
                return;
            operand = 1 + sprms[at];
            break;
        }
        if (at + operand > length)
            return;
        visit(sprm, sprms + at);
        at += operand;
    }
}

// Toggles: 0 off, 1 on, 0x80 as the style (taken as off), 0x81 the opposite of the style.
bool toggledOn(unsigned char value)
{
    return value == 1 || value == 0x81;
}

bool styleHides(const HiddenStyles* styles, int istd)
{
    return styles && istd >= 0 && static_cast<std::size_t>(istd) < styles->size()
        && (*styles)[static_cast<std::size_t>(istd)];
}

} // namespace

CharacterSprms characterSprms(const unsigned char* sprms, std::size_t length, bool word6)
{
    CharacterSprms said;
    if (word6) {
        forEachWord6Sprm(sprms, length, [&](std::uint16_t sprm, const unsigned char* operand) {
            if (sprm == kWord6SprmCFRMarkDel)
                said.deleted = operand[0];
            else if (sprm == kWord6SprmCFVanish)
                said.vanish = operand[0];
            else if (sprm == kWord6SprmCIstd)
                said.istd = le16(operand);
        });
        return said;
    }
    forEachSprm(sprms, length, [&](std::uint16_t sprm, const unsigned char* operand) {
        if (sprm == kSprmCFRMarkDel)
            said.deleted = operand[0];
        else if (sprm == kSprmCFVanish)
            said.vanish = operand[0];
        else if (sprm == kSprmCIstd)
            said.istd = le16(operand);
        else if (sprm == kSprmCSymbol)
            said.symbol = le16(operand + 2); // after the font number
    });
    return said;
}

CharacterEffect characterEffect(
    const unsigned char* sprms, std::size_t length, bool word6, const HiddenStyles* styles)
{
    const CharacterSprms said = characterSprms(sprms, length, word6);
    const bool styleHidden = styleHides(styles, said.istd);
    bool hidden = styleHidden;
    if (said.vanish == 0 || said.vanish == 1)
        hidden = said.vanish == 1;
    else if (said.vanish == 0x81)
        hidden = !styleHidden;
    CharacterEffect effect;
    effect.deleted = said.deleted >= 0 && toggledOn(static_cast<unsigned char>(said.deleted));
    effect.dropped = effect.deleted || hidden;
    effect.symbol = said.symbol;
    return effect;
}

bool endsInnerCell(const unsigned char* sprms, std::size_t length)
{
    bool inner = false;
    forEachSprm(sprms, length, [&](std::uint16_t sprm, const unsigned char* operand) {
        if ((sprm == kSprmPFInnerTableCell || sprm == kSprmPFInnerTtp) && operand[0] == 1)
            inner = true;
    });
    return inner;
}

} // namespace lexomira::documents::doc
