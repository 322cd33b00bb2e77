// The sample command: the recorded sample documents appended to the document list, the question whether
// to open their folder, then four-word phrases only with an empty "More:" field, also when loading failed.
#pragma once

#include <QString>

#include <functional>

namespace lexomira {

class DocumentListModel;
class PhraseLengthChoice;
class Prompter;
class SettingsStore;
class UrlOpener;

class SamplesCommand {
public:
    struct Services {
        Prompter* prompter = nullptr;
        SettingsStore* settings = nullptr;
        UrlOpener* urlOpener = nullptr; // none: the folder is not opened
        QString programFolder;
        std::function<QString()> shortTitle;
    };

    SamplesCommand(Services services, DocumentListModel& documents, PhraseLengthChoice& lengths);

    void loadSamples();

private:
    Services m_services;
    DocumentListModel& m_documents;
    PhraseLengthChoice& m_lengths;
};

} // namespace lexomira
