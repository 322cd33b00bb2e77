// How far two readings of one document agree: occurrences of case-folded words (runs between white
// space and control characters; optional hyphens and zero-width no-break spaces vanish) that both hold.
#pragma once

#include <QString>

namespace lexomira::test {

struct WordAgreement {
    long long shared = 0; // occurrences both texts hold
    long long ours = 0; // word occurrences in our text
    long long reference = 0; // word occurrences in the reference text

    WordAgreement& operator+=(const WordAgreement& other)
    {
        shared += other.shared;
        ours += other.ours;
        reference += other.reference;
        return *this;
    }
    // Share of the reference's occurrences our text holds, and the reverse (1 when there are none).
    double referenceFound() const { return reference ? double(shared) / double(reference) : 1.0; }
    double oursFound() const { return ours ? double(shared) / double(ours) : 1.0; }
};

WordAgreement compareWords(const QString& ours, const QString& reference);

} // namespace lexomira::test
