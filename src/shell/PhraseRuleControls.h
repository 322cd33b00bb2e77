// The controls of the count's optional rules, in the strip's third row: "Longest only" (stored as
// "LongestOnly"), applied to the shown rows at once; "Trim punctuation" (stored as "TrimPunctuation"),
// applied by the next count; and "Shared Passages" with its "Min. words" box (stored as
// "PassageMinimumWords"), which lists the passages the documents share instead of the phrases.
// Each setting is written only when the user changes it.
#pragma once

#include <QObject>

#include <cstdint>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QSpinBox;

namespace lexomira {

struct CountOptions;
class SettingsStore;
class ShownResultsModel;

class PhraseRuleControls : public QObject {
    Q_OBJECT

public:
    // Adds the controls to row, set from the settings; the longest-only rule is applied to shown.
    PhraseRuleControls(ShownResultsModel& shown, SettingsStore& settings, QHBoxLayout& row, QObject* parent);

    // A count trims punctuation from its words when the box is ticked.
    void applyTo(CountOptions& options) const;
    std::uint32_t passageMinimumWords() const;
    QPushButton* sharedPassagesButton() const { return m_sharedPassages; }

private:
    SettingsStore& m_settings;
    QCheckBox* m_longestOnly;
    QCheckBox* m_trimPunctuation;
    QPushButton* m_sharedPassages;
    QSpinBox* m_passageMinimumWords;
};

} // namespace lexomira
