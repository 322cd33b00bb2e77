// The phrase-length choice: the 18 boxes for 2 to 19 words and the "More:" field, restored from the
// settings at start-up and stored there at every change, by the user or by a command. The window's check
// boxes and field are bound to it; a count reads its lengths from it.
#pragma once

#include "selection/PhraseLengths.h"

#include <QObject>
#include <QString>

#include <array>
#include <vector>

namespace lexomira {

class ReportingProcedure;
class SettingsStore;

class PhraseLengthChoice : public QObject {
    Q_OBJECT

public:
    explicit PhraseLengthChoice(SettingsStore& settings, QObject* parent = nullptr);

    bool isChecked(int box) const { return m_boxes.at(std::size_t(box)); }
    const QString& moreText() const { return m_moreText; }

    // A change is stored at once ("Phrases<box>" = "1" or "0", "Text1" = the text as typed); setting the
    // value a control already has changes and stores nothing.
    void setChecked(int box, bool checked);
    void setMoreText(const QString& text);

    // Start-up: each box from its key (ticked when it reads as 1), then the field from "Text1"; each step
    // reported on its own line label when it fails.
    void restore(ReportingProcedure& procedure);
    // The samples' choice: four-word phrases only and an empty field, every box passing through
    // unticked, so each change is stored as it happens.
    void chooseSampleLengths(ReportingProcedure& procedure);

    // The lengths of a count: ticked boxes first, then the typed numbers, each once.
    std::vector<int> lengths() const;

Q_SIGNALS:
    void checkedChanged(int box, bool checked);
    void moreTextChanged(const QString& text);

private:
    SettingsStore& m_settings;
    std::array<bool, phraseLengthBoxes> m_boxes {};
    QString m_moreText = QStringLiteral("2, 5, 6"); // the field's text before start-up replaces it
};

} // namespace lexomira
