// The prompter of the running program: real message boxes over the window.
#pragma once

#include "shell/commands/Prompter.h"

class QWidget;

namespace lexomira {

// Real message boxes over a parent window.
class MessageBoxPrompter : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    void setParent(QWidget* parent) { m_parent = parent; }
    void showMessage(const QString& caption, const QString& text, Icon icon = Icon::None) override;
    bool askYesNo(const QString& caption, const QString& text) override;

    // Boxes are at least this wide, so that a short text such as "Done." still shows the whole caption.
    static constexpr int minimumWidth = 320;

    // Message texts break lines with CR LF or a lone CR; a box shows each as one line break.
    static QString displayText(const QString& text);

private:
    QWidget* m_parent;
};

} // namespace lexomira
