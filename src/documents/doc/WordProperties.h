// The character and paragraph properties of Word's binary formats (97-2003 and 6/95) that change
// the main story's text: property lists (sprms) read for deleted revisions, hidden text, character
// styles that hide, symbols, and the marks that end a nested table's cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lexomira::documents::doc {

// The placeholder character Word stores in the text where a symbol (Insert Symbol) stands.
constexpr char16_t kSymbolPlaceholder = 0x28;

// What a character property list changes in the text: a deleted revision or hidden text takes
// it out; a symbol (Insert Symbol) stands for the special character "(" Word stores in the text.
struct CharacterEffect {
    bool dropped = false; // deleted or hidden
    bool deleted = false;
    char16_t symbol = 0;
};

// The character styles of a document's style sheet: whether each hides its text, by istd.
using HiddenStyles = std::vector<bool>;

// The properties of one list that matter here, as said: -1 when the list does not say.
struct CharacterSprms {
    int deleted = -1;
    int vanish = -1; // 0, 1, 0x80 (as the style) or 0x81 (the opposite of the style)
    int istd = -1;
    char16_t symbol = 0;
};

// The properties a character property list says; `word6` for Word 6/95's one-byte numbering.
CharacterSprms characterSprms(const unsigned char* sprms, std::size_t length, bool word6);

// Hidden by the list itself, or by its character style unless the list says otherwise.
CharacterEffect characterEffect(
    const unsigned char* sprms, std::size_t length, bool word6, const HiddenStyles* styles);

// Whether a paragraph's properties make its mark the end of a cell (or row) of a nested table.
bool endsInnerCell(const unsigned char* sprms, std::size_t length);

} // namespace lexomira::documents::doc
