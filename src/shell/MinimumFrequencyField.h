// The "Minimum frequency" box among the results list's controls: the next count lists only the phrases
// met at least this many times (2 unless changed, as lexomira-count's --min-frequency). Stored as
// "MinimumFrequency" when the user changes it.
#pragma once

#include <QObject>

class QHBoxLayout;
class QSpinBox;

namespace lexomira {

struct CountOptions;
class SettingsStore;

class MinimumFrequencyField : public QObject {
    Q_OBJECT

public:
    // Adds the label and the box to the list's controls, showing the stored value.
    MinimumFrequencyField(SettingsStore& settings, QHBoxLayout& listControls, QObject* parent);

    void applyTo(CountOptions& options) const;

private:
    SettingsStore& m_settings;
    QSpinBox* m_box;
};

} // namespace lexomira
