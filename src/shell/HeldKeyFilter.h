// One press of Return, Enter or Space on a button is one command, however long the key is held. Installed
// on the application, so that it also sees the releases that reach a message box opened by the press.
#pragma once

#include <QObject>

#include <map>

namespace lexomira {

class HeldKeyFilter : public QObject {
    Q_OBJECT

public:
    explicit HeldKeyFilter(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct KeyState {
        bool down = false; // pressed on a button, not released since
        quint64 releasedAt = 0; // the time stamp of the last release
    };
    // The keys that press a button, by key code.
    std::map<int, KeyState> m_keys;
    // The press last looked at, which its receiver's parents may get too, and whether it was a repeat.
    const QEvent* m_lastPress = nullptr;
    quint64 m_lastPressTime = 0;
    bool m_lastRepeated = false;
};

} // namespace lexomira
