// The "Memory:" box among the results list's controls: the memory a count may use, stored as
// "MemoryLimit" and read at each count. "Automatic" (nothing stored) is a share of the machine's memory;
// a size such as "2G" or "512M" can be picked or typed. A count that needs more runs in passes.
#pragma once

#include <QObject>

class QComboBox;
class QHBoxLayout;

namespace lexomira {

class SettingsStore;

class MemoryLimitField : public QObject {
    Q_OBJECT

public:
    // Adds the label and the box to the list's controls, showing the stored limit.
    MemoryLimitField(SettingsStore& settings, QHBoxLayout& listControls, QObject* parent);

private:
    // Stores what the box shows when it is a size (or "Automatic"); anything else gives way to the stored
    // value again, so a typing slip never reaches the next count.
    void commit();
    void showStored();

    SettingsStore& m_settings;
    QComboBox* m_box;
};

} // namespace lexomira
