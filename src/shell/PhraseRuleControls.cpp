/*
 * Builds the strip's third row and ties each control to a setting: the two check boxes through
 * storedCheckBox, and the Min. words box through its own handler. "Longest only" acts on the shown
 * results as soon as it is toggled. "Trim punctuation" and Min. words are only read later, through
 * applyTo and passageMinimumWords. The Shared Passages button is only created and styled here;
 * nothing in this file connects its click.
 */
#include "shell/PhraseRuleControls.h"

#include "counting/CountingRun.h"
#include "counting/SharedPassages.h"
#include "results/ShownResultsModel.h"
#include "shell/commands/SettingsStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace lexomira {
namespace {

constexpr const char* kLongestOnlyKey = "LongestOnly";
constexpr const char* kTrimPunctuationKey = "TrimPunctuation";
constexpr const char* kPassageMinimumWordsKey = "PassageMinimumWords";
constexpr int kLongestPassageMinimum = 100000;

// A box ticked from its stored "1", whose clicks (not the settings' own start-up value) are stored.
QCheckBox* storedCheckBox(
    const char* key, const QString& caption, const QString& tip, SettingsStore& settings)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QLatin1String(key));
    box->setToolTip(tip);
    // Only a stored value equal to 1 ticks the box; nothing stored, or any other value, leaves it
    // unticked.
    box->setChecked(SettingsStore::numericValue(settings.read(QLatin1String(key))) == 1);
    // key points at one of the constants above, so it stays valid. Using the box as the context
    // object ends the connection when the box is deleted.
    QObject::connect(box, &QCheckBox::toggled, box, [&settings, key](bool checked) {
        // toggled fires only on a change, and setChecked ran before this connection was made, so
        // the start-up state is never written.
        settings.write(QLatin1String(key), QLatin1String(checked ? "1" : "0"));
    });
    return box;
}

} // namespace

PhraseRuleControls::PhraseRuleControls(
    ShownResultsModel& shown, SettingsStore& settings, QHBoxLayout& row, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_longestOnly(storedCheckBox(kLongestOnlyKey, QStringLiteral("Longest only"),
          QStringLiteral("Hides each phrase that a longer listed phrase holds and that is met exactly as "
                         "often, such as \"in accordance with\" beside \"in accordance with the\""),
          settings))
    , m_trimPunctuation(storedCheckBox(kTrimPunctuationKey, QStringLiteral("Trim punctuation"),
          QStringLiteral("The next count strips punctuation from both ends of every word, so that "
                         "\"tenancy.\" and \"tenancy\" are one word; inner punctuation stays"),
          settings))
    , m_sharedPassages(new QPushButton(QStringLiteral("Shared Passages")))
    , m_passageMinimumWords(new QSpinBox)
{
    // Applied once from the stored state here, because the connection below reacts only to later
    // toggles.
    shown.setLongestOnly(m_longestOnly->isChecked());
    connect(m_longestOnly, &QCheckBox::toggled, &shown, &ShownResultsModel::setLongestOnly);

    m_sharedPassages->setObjectName(QStringLiteral("SharedPassagesButton"));
    m_sharedPassages->setAutoDefault(false);
    m_sharedPassages->setToolTip(QStringLiteral(
        "Lists the passages the documents share: runs of at least \"Min. words\" words within a paragraph, "
        "met in two documents or more, each as long as it can be"));
    auto* label = new QLabel(QStringLiteral("Min. words:"));
    m_passageMinimumWords->setObjectName(QStringLiteral("PassageMinimumWords"));
    m_passageMinimumWords->setRange(1, kLongestPassageMinimum);
    m_passageMinimumWords->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_passageMinimumWords->setToolTip(
        QStringLiteral("The fewest words a shared passage has (Shared Passages lists no shorter one)"));
    label->setToolTip(m_passageMinimumWords->toolTip());
    label->setBuddy(m_passageMinimumWords);
    const qint64 stored = SettingsStore::numericValue(settings.read(QLatin1String(kPassageMinimumWordsKey)));
    // A stored value below 1 gives defaultPassageMinimumWords; one above the cap is cut down to
    // it, so 250000 gives 100000.
    m_passageMinimumWords->setValue(int(
        stored >= 1 ? std::min<qint64>(stored, kLongestPassageMinimum) : qint64(defaultPassageMinimumWords)));
    connect(m_passageMinimumWords, &QSpinBox::valueChanged, this, [this](int value) {
        m_settings.write(QLatin1String(kPassageMinimumWordsKey), QString::number(value));
    });

    row.addWidget(m_longestOnly);
    row.addWidget(m_trimPunctuation);
    // The stretch pushes the button and the Min. words box to the row's right end.
    row.addStretch(1);
    row.addWidget(m_sharedPassages);
    row.addWidget(label);
    row.addWidget(m_passageMinimumWords);
}

void PhraseRuleControls::applyTo(CountOptions& options) const
{
    // Only the trim rule goes into the count; longest-only works on the shown rows, not through
    // CountOptions.
    options.trimPunctuation = m_trimPunctuation->isChecked();
}

std::uint32_t PhraseRuleControls::passageMinimumWords() const
{
    // The box's range keeps the value at 1 or more, so the unsigned cast keeps the number as it
    // is.
    return std::uint32_t(m_passageMinimumWords->value());
}

} // namespace lexomira
