#include "shell/HeldKeyFilter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace lexomira {
namespace {

bool pressesButtons(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

HeldKeyFilter::HeldKeyFilter(QObject* parent)
    : QObject(parent)
{
}

bool HeldKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A key event reaches the window first, then the focus widget and, while ignored, its parents.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!watched->isWidgetType() || !pressesButtons(key->key()))
            break;
        const bool passedOn
            = event == m_lastPress && key->timestamp() != 0 && key->timestamp() == m_lastPressTime;
        if (!passedOn) {
            KeyState& state = m_keys[key->key()];
            // A held key repeats as further presses, each either marked as a repeat, or without a release
            // between, or right after a release that carries the same time stamp (the window system's
            // repeat, when the pair was not recognised as one). Only the first press reaches a button.
            m_lastRepeated = key->isAutoRepeat() || state.down
                || (key->timestamp() != 0 && key->timestamp() == state.releasedAt);
            state.down = true;
            m_lastPress = event;
            m_lastPressTime = key->timestamp();
        }
        if (m_lastRepeated && qobject_cast<QAbstractButton*>(watched))
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!watched->isWidgetType() || !pressesButtons(key->key()) || key->isAutoRepeat())
            break;
        KeyState& state = m_keys[key->key()];
        state.down = false;
        state.releasedAt = key->timestamp();
        break;
    }
    case QEvent::ApplicationDeactivate:
        // Releases made while another program has the keyboard never arrive.
        m_keys.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lexomira
