// Where the main window's controls stand at any size from the design size up: the two lists take the
// room gained, the results list three quarters of the height; every other control keeps its place beside
// its list, paired buttons share the width gained, and the strip below stays at the bottom.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace lexomira {

class WindowLayout {
public:
    // How a control follows the width gained.
    enum class Across {
        Fixed, // keeps its place and width
        Whole, // grows by all of it
        LeftHalf, // grows by half of it
        RightHalf, // moves by half of it and grows by the rest
        RightEdge, // moves by all of it
    };
    // How a control follows the height gained.
    enum class Down {
        Fixed, // above the document list
        DocumentList, // grows by a quarter of it
        BelowDocumentList, // moves by that quarter
        ResultsList, // moves by that quarter and grows by the rest
        BelowResultsList, // moves by all of it
    };

    explicit WindowLayout(QSize designSize)
        : m_designSize(designSize)
    {
    }

    // Follows widget from the geometry it has now, which is its place at the design size.
    void add(QWidget* widget, Across across, Down down);
    // Puts every control in its place for the window's size; below the design size, at the design places.
    void apply(QSize size) const;

    // A control's place: design is its place at the design size, gained the room the window has gained.
    static QRect place(const QRect& design, Across across, Down down, QSize gained);

private:
    struct Control {
        QWidget* widget;
        QRect design;
        Across across;
        Down down;
    };
    QSize m_designSize;
    std::vector<Control> m_controls;
};

// The window's size as the settings keep it: "900x700", or "900x700 maximised" with the size it has when
// not maximised.
struct WindowSize {
    QSize size;
    bool maximised = false;

    QString toText() const;
    // Nothing when text is not such a size.
    static std::optional<WindowSize> fromText(const QString& text);
    bool operator==(const WindowSize&) const = default;
};

} // namespace lexomira
