/*
 * Turns the phrase-length controls into a list of lengths: readRounded reads one item exactly,
 * parseTypedLengths cuts the field into items and keeps those that read as numbers, and
 * chosenPhraseLengths joins the ticked boxes with the typed numbers, dropping repeats and handing
 * unusable numbers back to the caller.
 */
#include "selection/PhraseLengths.h"

#include <QStringList>

#include <algorithm>

namespace lexomira {
namespace {

// Only the space character is trimmed; a tab or other blank stays and makes the item fail to read
// as a number.
QStringView trimSpaces(QStringView s)
{
    while (!s.isEmpty() && s.front() == u' ')
        s = s.mid(1);
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads [sign] digits [. [digits]] or [sign] . digits and rounds half to even, exactly (no floating
// point). Returns false when the item is not such a number; leaves `value` empty when it is a number
// too large for 64 bits.
bool readRounded(QStringView item, std::optional<qint64>& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < item.size() && (item[i] == u'+' || item[i] == u'-'))
        negative = item[i++] == u'-';
    const qsizetype integerStart = i;
    while (i < item.size() && isDigit(item[i]))
        ++i;
    const QStringView integer = item.mid(integerStart, i - integerStart);
    QStringView fraction;
    if (i < item.size() && item[i] == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < item.size() && isDigit(item[i]))
            ++i;
        fraction = item.mid(fractionStart, i - fractionStart);
    }
    // Rejects trailing text, a bare sign and a lone dot; "5." and ".5" both pass, the latter with
    // an empty integer part that reads as 0.
    if (i != item.size() || (integer.isEmpty() && fraction.isEmpty()))
        return false;

    qint64 whole = 0;
    for (const QChar c : integer) {
        // Stops before whole * 10 + 9 could pass the 64-bit maximum; the value is then left empty,
        // but the item still counts as a number, so it is listed rather than dropped.
        if (whole > (std::numeric_limits<qint64>::max() - 9) / 10) {
            value.reset();
            return true;
        }
        whole = whole * 10 + (c.unicode() - u'0');
    }
    // Compare the fraction with one half: above rounds up, exactly a half goes to the even neighbour.
    if (!fraction.isEmpty()) {
        const int first = fraction[0].unicode() - u'0';
        const bool restIsZero
            = std::all_of(fraction.begin() + 1, fraction.end(), [](QChar c) { return c == u'0'; });
        // Examples: "2.5" stays 2, "3.5" becomes 4, "2.51" becomes 3; the sign is applied
        // afterwards, so "-2.5" gives -2.
        if (first > 5 || (first == 5 && !restIsZero) || (first == 5 && restIsZero && whole % 2 == 1))
            ++whole;
    }
    value = negative ? -whole : whole;
    return true;
}

} // namespace

std::vector<TypedLength> parseTypedLengths(const QString& field)
{
    std::vector<TypedLength> out;
    if (field.isEmpty())
        return out;
    // "2, 5 6" is cut only at the comma, so the item "5 6" fails to read and is dropped.
    const QChar cut = field.contains(u',') ? QChar(u',') : QChar(u' ');
    for (const QStringView piece : QStringView(field).split(cut)) {
        const QStringView item = trimSpaces(piece);
        if (item.isEmpty())
            continue;
        std::optional<qint64> value;
        if (readRounded(item, value))
            out.push_back({ item.toString(), value });
    }
    return out;
}

std::vector<int> chosenPhraseLengths(
    const std::array<bool, phraseLengthBoxes>& boxes, const QString& field, std::vector<TypedLength>* skipped)
{
    std::vector<int> lengths;
    const auto addOnce = [&lengths](int length) {
        if (std::find(lengths.begin(), lengths.end(), length) == lengths.end())
            lengths.push_back(length);
    };
    // Box i stands for length i + 2, so boxes 0 and 3 ticked with the field "2, 5, 6" give 2, 5,
    // 6.
    for (int i = 0; i < phraseLengthBoxes; ++i) {
        if (boxes[std::size_t(i)])
            addOnce(i + 2);
    }
    for (const TypedLength& typed : parseTypedLengths(field)) {
        if (typed.isUsable())
            addOnce(int(*typed.length));
        else if (skipped)
            skipped->push_back(typed);
    }
    return lengths;
}

} // namespace lexomira
