/*
 * Widens and moves the window's controls from their designed places as the window grows beyond its
 * design size. add() takes each widget's geometry at the time of the call as its design rectangle,
 * so a widget must already be placed when it is added. apply() passes each rectangle to place()
 * with the growth over the design size; a window smaller than the design gives zero growth, and
 * every control keeps its designed rectangle.
 */
#include "shell/WindowLayout.h"

#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

namespace lexomira {

void WindowLayout::add(QWidget* widget, Across across, Down down)
{
    m_controls.push_back({ widget, widget->geometry(), across, down });
}

void WindowLayout::apply(QSize size) const
{
    const QSize gained(
        std::max(size.width() - m_designSize.width(), 0), std::max(size.height() - m_designSize.height(), 0));
    for (const Control& control : m_controls)
        control.widget->setGeometry(place(control.design, control.across, control.down, gained));
}

QRect WindowLayout::place(const QRect& design, Across across, Down down, QSize gained)
{
    QRect placed = design;
    // The left half takes the rounded-down half and the right half the rest: a growth of 7 px
    // gives 3 and 4, so no pixel is lost.
    const int half = gained.width() / 2;
    switch (across) {
    case Across::Fixed:
        break;
    case Across::Whole:
        placed.setWidth(design.width() + gained.width());
        break;
    case Across::LeftHalf:
        placed.setWidth(design.width() + half);
        break;
    case Across::RightHalf:
        placed.moveLeft(design.left() + half);
        placed.setWidth(design.width() + gained.width() - half);
        break;
    case Across::RightEdge:
        placed.moveLeft(design.left() + gained.width());
        break;
    }
    // A quarter of the height growth goes to the document list and the rest to the results list:
    // with 100 px, the document list grows 25, controls below it move 25, the results list moves
    // 25 and grows 75, and controls below it move 100.
    const int documents = gained.height() / 4;
    switch (down) {
    case Down::Fixed:
        break;
    case Down::DocumentList:
        placed.setHeight(design.height() + documents);
        break;
    case Down::BelowDocumentList:
        placed.moveTop(design.top() + documents);
        break;
    case Down::ResultsList:
        placed.moveTop(design.top() + documents);
        placed.setHeight(design.height() + gained.height() - documents);
        break;
    case Down::BelowResultsList:
        placed.moveTop(design.top() + gained.height());
        break;
    }
    return placed;
}

QString WindowSize::toText() const
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
        + (maximised ? QStringLiteral(" maximised") : QString());
}

std::optional<WindowSize> WindowSize::fromText(const QString& text)
{
    // Accepts, for example, "1280x720" or "1280x720 maximised"; at most five digits per side, so
    // toInt() cannot overflow.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})( maximised)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return WindowSize { QSize(match.captured(1).toInt(), match.captured(2).toInt()), match.hasCaptured(3) };
}

} // namespace lexomira
