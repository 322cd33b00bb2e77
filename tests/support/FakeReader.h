// A document reader that serves texts from memory: path -> text, or a failure for paths not listed.
#pragma once

#include "documents/DocumentReader.h"

#include <QHash>

namespace lexomira::test {

class FakeReader : public DocumentReader {
public:
    QHash<QString, QString> texts;
    DocumentText read(const QString& path) const override
    {
        const auto it = texts.constFind(path);
        if (it == texts.constEnd())
            return DocumentText::error(ReadFailure::NotFound);
        return DocumentText::success(*it);
    }
};

} // namespace lexomira::test
