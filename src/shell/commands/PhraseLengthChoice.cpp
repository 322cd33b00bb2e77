/*
 * Keeps the ticked phrase-length boxes and the "More:" text in memory, writes each real change to
 * the settings store and announces it by a signal. Both restore and chooseSampleLengths go through
 * the same setters, each call wrapped in a reporting step, so a failing step is reported and the
 * rest still run.
 */
#include "shell/commands/PhraseLengthChoice.h"

#include "shell/commands/ErrorReport.h"
#include "shell/commands/SettingsStore.h"

namespace lexomira {

PhraseLengthChoice::PhraseLengthChoice(SettingsStore& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
}

void PhraseLengthChoice::setChecked(int box, bool checked)
{
    // at() throws std::out_of_range for a box outside 0 to phraseLengthBoxes - 1, which the
    // surrounding reporting step then reports as a failure.
    bool& current = m_boxes.at(std::size_t(box));
    if (current == checked)
        return;
    current = checked;
    m_settings.write(
        QStringLiteral("Phrases%1").arg(box), checked ? QStringLiteral("1") : QStringLiteral("0"));
    Q_EMIT checkedChanged(box, checked);
}

void PhraseLengthChoice::setMoreText(const QString& text)
{
    if (m_moreText == text)
        return;
    m_moreText = text;
    m_settings.write(QStringLiteral("Text1"), text);
    Q_EMIT moreTextChanged(text);
}

void PhraseLengthChoice::restore(ReportingProcedure& procedure)
{
    for (int i = 0; i < phraseLengthBoxes; ++i) {
        procedure.step(126, [&] {
            const QString stored = m_settings.read(QStringLiteral("Phrases%1").arg(i));
            // Only a stored value that reads as exactly 1 ticks the box; any other value leaves it
            // unticked.
            setChecked(i, SettingsStore::numericValue(stored) == 1);
        });
    }
    procedure.step(130, [&] { setMoreText(m_settings.read(QStringLiteral("Text1"))); });
}

void PhraseLengthChoice::chooseSampleLengths(ReportingProcedure& procedure)
{
    for (int i = 0; i < phraseLengthBoxes; ++i) {
        procedure.step(104, [&] { setChecked(i, false); });
        if (i == 2)
            procedure.step(108, [&] { setChecked(i, true); });
    }
    procedure.step(112, [&] { setMoreText(QString()); });
}

std::vector<int> PhraseLengthChoice::lengths() const
{
    return chosenPhraseLengths(m_boxes, m_moreText);
}

} // namespace lexomira
