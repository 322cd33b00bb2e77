// Message boxes behind a small interface, so that tests can read and answer every question.
#pragma once

#include <QString>

class QWidget;

namespace lexomira {

class Prompter {
public:
    enum class Icon { None, Warning };

    virtual ~Prompter() = default;
    // A box with an OK button; returns when it is closed.
    virtual void showMessage(const QString& caption, const QString& text, Icon icon = Icon::None) = 0;
    // A box with Yes and No buttons, no icon; true for Yes.
    virtual bool askYesNo(const QString& caption, const QString& text) = 0;
};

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
