/*
 * Shows and keeps the minimum frequency a count uses. The spin box starts from the stored setting
 * and writes every later change back, and applyTo copies its value into the CountOptions of the
 * next count.
 */
#include "shell/MinimumFrequencyField.h"

#include "counting/CountingRun.h"
#include "shell/commands/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace lexomira {
namespace {

constexpr const char* kMinimumFrequencyKey = "MinimumFrequency";
constexpr int kLargest = 1000000;

} // namespace

MinimumFrequencyField::MinimumFrequencyField(
    SettingsStore& settings, QHBoxLayout& listControls, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_box(new QSpinBox)
{
    m_box->setObjectName(QStringLiteral("MinimumFrequency"));
    // The range keeps the value at 1 or more, so applyTo never passes zero or a negative count.
    m_box->setRange(1, kLargest);
    m_box->setButtonSymbols(QAbstractSpinBox::NoButtons); // as the minimum range's box
    m_box->setToolTip(QStringLiteral("Minimum frequency: the next count lists only phrases met at least this "
                                     "many times (2 lists every phrase met more than once)."));
    const QString stored = settings.read(QLatin1String(kMinimumFrequencyKey));
    // With nothing stored the box shows 2; otherwise numericValue's result is clamped into the
    // box's range, so 0 gives 1 and 5000000 gives 1000000.
    m_box->setValue(
        stored.isEmpty() ? 2 : int(std::clamp<qint64>(SettingsStore::numericValue(stored), 1, kLargest)));
    // Connected after setValue, so the start-up value is not written back; only the user's changes
    // are stored.
    connect(m_box, &QSpinBox::valueChanged, this,
        [this](int value) { m_settings.write(QLatin1String(kMinimumFrequencyKey), QString::number(value)); });

    auto* label = new QLabel(QStringLiteral("Min. freq.:"));
    label->setToolTip(m_box->toolTip());
    label->setBuddy(m_box);
    listControls.addWidget(label);
    listControls.addWidget(m_box);
}

void MinimumFrequencyField::applyTo(CountOptions& options) const
{
    options.minimumFrequency = std::uint32_t(m_box->value());
}

} // namespace lexomira
