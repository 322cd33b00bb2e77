// What every reader promises for any input, checked by each fuzz target: text that ends with a
// paragraph mark, or a failure with a reason and no text. A broken promise aborts the run.
#pragma once

#include "documents/DocumentReader.h"

#include <cstdlib>

namespace lexomira::fuzz {

inline void checkReaderContract(const DocumentText& result)
{
    if (result.ok()) {
        // Word's text of a story always ends with a paragraph mark.
        if (!result.text.isEmpty() && result.text.back() != QChar(13))
            std::abort();
    } else if (!result.text.isEmpty() || result.reason().isEmpty()) {
        std::abort();
    }
}

}  // namespace lexomira::fuzz
