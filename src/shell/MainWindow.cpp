#include "shell/MainWindow.h"

#include "filelist/DocumentListModel.h"
#include "filelist/DroppedPaths.h"
#include "results/ResultsModel.h"
#include "results/ShownResultsModel.h"
#include "shell/HeaderMenu.h"
#include "shell/HeldKeyFilter.h"
#include "shell/ListReorder.h"
#include "shell/MemoryLimitField.h"
#include "shell/MinimumFrequencyField.h"
#include "shell/PhraseRuleControls.h"
#include "shell/RangeAndOccurrences.h"
#include "shell/ReportListView.h"
#include "shell/ResultsSorting.h"
#include "shell/StatusPanel.h"
#include "shell/WindowLayout.h"
#include "shell/WindowRules.h"
#include "shell/commands/CountingCommand.h"
#include "shell/commands/DocumentListCommands.h"
#include "shell/commands/HelpMessages.h"
#include "shell/commands/PhraseLengthChoice.h"
#include "shell/commands/ResultExports.h"
#include "shell/commands/ResultListCommands.h"
#include "shell/commands/RunSummary.h"
#include "shell/commands/SamplesCommand.h"
#include "shell/commands/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTimer>

#include <cmath>

namespace lexomira {
namespace {

// The command buttons, by the number in their object names ("PushButton7" starts the count).
enum CommandButton : std::size_t {
    AddFilesButton = 1,
    SaveWorkbookButton = 2,
    ClearDocumentsButton = 3,
    AddFolderButton = 4,
    PhraseHelpButton = 5,
    SaveTextButton = 6,
    StartButton = 7,
    CopyButton = 8,
    ClearResultsButton = 9,
    MoreLengthsHelpButton = 10,
    SamplesButton = 11,
};

// Positions and sizes are given in twips: 15 twips are one device-independent pixel.
int px(int twips)
{
    return (twips + 7) / 15;
}

// The design's size, and the window's smallest: the original layout with the strip of progress and list
// controls below it.
QSize designSize()
{
    return { px(8040), px(8475) + StatusPanel::height + 6 };
}

const QString windowSizeKey = QStringLiteral("WindowGeometry");

QRect twipRect(int left, int top, int width, int height)
{
    return { px(left), px(top), px(width), px(height) };
}

QFont arial(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

const QString documentListTip = QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                                               "Move | line to right and out of window to reveal "
                                               "full names.");
const QString resultsListTip = QStringLiteral(
    "Double-click item to remove it. Move | line to right and out of window to reveal full names.");

// The frame's look: its caption sits on its top border; it and its boxes take the background colour.
QString frameStyleSheet(const QColor& background)
{
    return QStringLiteral(
        "QGroupBox#Frame1 { background-color: %1; border: 1px solid #b4b4b4; margin-top: 7px; }"
        "QGroupBox#Frame1::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; padding: 0px 2px; }"
        "QCheckBox { background-color: %1; }")
        .arg(background.name());
}

// The window's and the frame's background: white, as designed, under a scheme that draws dark text on a
// light ground; under one that draws light text on dark (a dark or high-contrast scheme) the scheme's own
// background, on which its text stays readable.
QColor designBackground()
{
    const QPalette scheme = QGuiApplication::palette();
    return scheme.color(QPalette::WindowText).lightness() > scheme.color(QPalette::Window).lightness()
        ? scheme.color(QPalette::Window)
        : QColor(Qt::white);
}

// Draws a frame's lines once more over its children, which at a fractional scale may cover them.
class FrameOnTop : public QWidget {
public:
    explicit FrameOnTop(QFrame* frame)
        : QWidget(frame)
        , m_frame(frame)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        frame->installEventFilter(this);
        setGeometry(frame->rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_frame && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
            setGeometry(m_frame->rect());
            raise();
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionFrame option;
        option.initFrom(m_frame);
        // The top line, on the edge of a rounded device row, is drawn one pixel further down.
        option.rect = m_frame->frameRect().adjusted(0, 1, 0, 0);
        option.frameShape = m_frame->frameShape();
        option.lineWidth = m_frame->lineWidth();
        option.midLineWidth = m_frame->midLineWidth();
        if (m_frame->frameShadow() == QFrame::Sunken)
            option.state |= QStyle::State_Sunken;
        else if (m_frame->frameShadow() == QFrame::Raised)
            option.state |= QStyle::State_Raised;
        QPainter painter(this);
        m_frame->style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, m_frame);
    }

private:
    QFrame* m_frame;
};

// A report-style list: column headers, whole rows selected, no grid, rows of one fixed height.
ReportListView* makeReportList(QWidget* parent, const char* name, QAbstractItemModel* model)
{
    auto* view = new ReportListView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setSortingEnabled(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // At a fractional scale (1.5 device pixels to the pixel) the header and the rows, rounded outwards,
    // would paint over the frame's lines; the frame is then drawn again over them.
    const qreal scale = qApp->devicePixelRatio();
    if (scale != std::floor(scale))
        new FrameOnTop(view);
    return view;
}

// Accepts a drag or drop of local files and folders, as a copy (or a link): the list only names them, so
// the source must never delete the originals as after a move. Anything else is refused with the no-drop
// pointer. The paths of an accepted drop; none when refused. Paths that cannot be held as text go to
// `refused`, to be named.
QStringList acceptFileDrop(QDropEvent* drop, QStringList& refused)
{
    const QStringList paths = droppedLocalPaths(drop->mimeData(), &refused);
    const Qt::DropActions offered = drop->possibleActions();
    const Qt::DropAction action = offered & Qt::CopyAction ? Qt::CopyAction
        : offered & Qt::LinkAction                         ? Qt::LinkAction
                                                           : Qt::IgnoreAction;
    if ((paths.isEmpty() && refused.isEmpty()) || action == Qt::IgnoreAction) {
        drop->ignore();
        return {};
    }
    drop->setDropAction(action);
    drop->accept();
    return paths;
}

} // namespace

MainWindow::MainWindow(const ShellServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_documents(new DocumentListModel(this))
    , m_results(new ResultsModel(this))
    , m_exports(new ResultExports({ services.prompter, services.fileChooser, services.clipboard,
                                      services.spreadsheets, services.temporaryFolder },
          *m_results,
          { [this] { return m_shortTitle; }, [this] { beginBusy(); },
              [this](bool arrow) { endBusy(arrow ? Pointer::Arrow : Pointer::Default); } },
          this))
    , m_shown(new ShownResultsModel(*m_results, this))
    , m_lengthChoice(new PhraseLengthChoice(*services.settings, this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The strip of progress and list controls sits below the original layout, which stays as it was; the
    // window opens at the layout's size and grows from there.
    setMinimumSize(designSize());
    resize(designSize());
    setFont(arial(9));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, designBackground());
    setPalette(background);
    setMouseTracking(true);
    installEventFilter(this);
    // A held key presses a button once, not once per repeat.
    qApp->installEventFilter(new HeldKeyFilter(this));

    createControls();
    placeControls();
    createCommands();
    setTabOrder();
    connectCommands();
    // The focus starts on the first command.
    m_buttons[AddFilesButton]->setFocus();
}

MainWindow::~MainWindow() = default;

QPushButton* MainWindow::addButton(
    QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(twipRect(left, top, width, height));
    button->setFont(arial(11.25));
    button->setMouseTracking(true);
    button->setAutoDefault(false);
    button->installEventFilter(this);
    m_buttons[QByteArray(name).mid(10).toUInt()] = button;
    return button;
}

void MainWindow::createControls()
{
    addButton(this, "PushButton5", "Help", 120, 120, 7800, 405);
    m_documentList = makeReportList(this, "ListView1", m_documents);
    m_documentList->setGeometry(twipRect(120, 615, 7800, 1575));
    m_documentList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_documentList->setToolTip(documentListTip);
    m_documentList->installEventFilter(this);
    m_documentList->viewport()->installEventFilter(this);
    m_documentList->setAcceptDrops(true);
    m_documentList->viewport()->setAcceptDrops(true);
    // Installed after the window's filter, so it sees every press, also those the window keeps from the list.
    auto* reorder = new ListReorder(
        m_documentList, m_documents, m_services.programFolder + QStringLiteral("/drag.ico"));
    connect(reorder, &ListReorder::pointerMoved, this, [this] {
        if (!isBusy())
            setPointer(Pointer::Default);
    });

    addButton(this, "PushButton1", "Add Word File(s)", 120, 2280, 3840, 405);
    addButton(this, "PushButton4", "Add All Word File(s) In Folder", 4080, 2280, 3840, 405);
    addButton(this, "PushButton3", "Clear List", 120, 2790, 3840, 405);
    addButton(this, "PushButton11", "Load Sample/Example Files", 4080, 2790, 3840, 405);

    createPhraseLengthControls();

    addButton(this, "PushButton7", "Start Counting Phrases", 120, 4905, 7800, 405);
    m_resultsList = makeReportList(this, "ListView2", nullptr);
    m_resultsList->showRowsOf(m_shown);
    m_resultsList->setGeometry(twipRect(120, 5415, 7800, 1935));
    m_resultsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_resultsList->setToolTip(resultsListTip);
    m_resultsList->installEventFilter(this);
    m_resultsList->viewport()->installEventFilter(this);
    m_resultsList->viewport()->setMouseTracking(true);

    // Checking many rows at once: Space toggles the selected rows, the context menu sets them or all rows.
    const auto addAction = [this](const QString& text, auto slot) {
        auto* action = new QAction(text, m_resultsList);
        connect(action, &QAction::triggered, this, slot);
        m_resultsList->addAction(action);
    };
    addAction(QStringLiteral("Check Selected Rows"),
        [this] { m_shown->setCheckedRows(m_resultsList->selectedRowsOfList(), true); });
    addAction(QStringLiteral("Uncheck Selected Rows"),
        [this] { m_shown->setCheckedRows(m_resultsList->selectedRowsOfList(), false); });
    addAction(QStringLiteral("Check All Rows"),
        [this] { m_shown->setCheckedRange(0, m_shown->rowCount() - 1, true); });
    addAction(QStringLiteral("Uncheck All Rows"),
        [this] { m_shown->setCheckedRange(0, m_shown->rowCount() - 1, false); });
    m_resultsList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* headerMenu = new HeaderMenu(m_resultsList->horizontalHeader());
    sortOnHeaderClicks(*m_resultsList->horizontalHeader(), *m_shown, *headerMenu);
    m_exports->setShownRows(m_shown);

    addButton(this, "PushButton6", "Save Results As Text File", 120, 7440, 3840, 405);
    addButton(this, "PushButton2", "Save Results As Excel File", 4080, 7470, 3840, 405);
    addButton(this, "PushButton8", "Copy Results To Clipboard", 120, 7950, 3840, 405);
    addButton(this, "PushButton9", "Clear List", 4080, 7950, 3840, 405);

    m_statusPanel = new StatusPanel(this);
    m_statusPanel->setGeometry(px(120), px(8475), px(7800), StatusPanel::height);
    connect(
        m_statusPanel->filterField(), &QLineEdit::textChanged, m_shown, &ShownResultsModel::setFilterText);
    connect(m_exports, &ResultExports::progressChanged, m_statusPanel, &StatusPanel::showExportProgress);
    // While a filter hides rows, the status line says how many it shows.
    const auto countShownRows = [this] {
        const int shown = m_shown->rowCount();
        const int listed = m_results->rowCount();
        m_statusPanel->showShownRows(
            shown < listed ? describeShownRows(std::size_t(shown), std::size_t(listed)) : QString());
    };
    for (const QAbstractItemModel* model :
        { static_cast<QAbstractItemModel*>(m_shown), static_cast<QAbstractItemModel*>(m_results) }) {
        connect(model, &QAbstractItemModel::modelReset, this, countShownRows);
        connect(model, &QAbstractItemModel::rowsInserted, this, countShownRows);
        connect(model, &QAbstractItemModel::rowsRemoved, this, countShownRows);
        connect(model, &QAbstractItemModel::layoutChanged, this, countShownRows);
    }
    m_rangeAndOccurrences = new RangeAndOccurrences(*m_resultsList, *m_results, *m_shown,
        *m_services.settings, *headerMenu, *m_statusPanel->listControls());
    m_rangeAndOccurrences->setOccurrencesServices(
        { m_services.fileChooser, m_services.prompter, [this] { return m_shortTitle; } });
    m_minimumFrequency
        = new MinimumFrequencyField(*m_services.settings, *m_statusPanel->listControls(), m_statusPanel);
    new MemoryLimitField(*m_services.settings, *m_statusPanel->listControls(), m_statusPanel);
    m_phraseRules = new PhraseRuleControls(
        *m_shown, *m_services.settings, *m_statusPanel->countControls(), m_statusPanel);
}

void MainWindow::placeControls()
{
    using Across = WindowLayout::Across;
    using Down = WindowLayout::Down;
    m_layout = std::make_unique<WindowLayout>(designSize());
    const struct {
        QWidget* control;
        Across across;
        Down down;
    } controls[] = {
        { m_buttons[PhraseHelpButton], Across::Whole, Down::Fixed },
        { m_documentList, Across::Whole, Down::DocumentList },
        { m_buttons[AddFilesButton], Across::LeftHalf, Down::BelowDocumentList },
        { m_buttons[AddFolderButton], Across::RightHalf, Down::BelowDocumentList },
        { m_buttons[ClearDocumentsButton], Across::LeftHalf, Down::BelowDocumentList },
        { m_buttons[SamplesButton], Across::RightHalf, Down::BelowDocumentList },
        { m_frame, Across::Whole, Down::BelowDocumentList },
        { m_moreField, Across::Whole, Down::Fixed }, // in the frame
        { m_buttons[MoreLengthsHelpButton], Across::RightEdge, Down::Fixed }, // in the frame
        { m_buttons[StartButton], Across::Whole, Down::BelowDocumentList },
        { m_resultsList, Across::Whole, Down::ResultsList },
        { m_buttons[SaveTextButton], Across::LeftHalf, Down::BelowResultsList },
        { m_buttons[SaveWorkbookButton], Across::RightHalf, Down::BelowResultsList },
        { m_buttons[CopyButton], Across::LeftHalf, Down::BelowResultsList },
        { m_buttons[ClearResultsButton], Across::RightHalf, Down::BelowResultsList },
        { m_statusPanel, Across::Whole, Down::BelowResultsList },
    };
    for (const auto& control : controls)
        m_layout->add(control.control, control.across, control.down);

    // The size is stored a moment after the user last changed it, not at every step of a drag.
    m_sizeSave = new QTimer(this);
    m_sizeSave->setSingleShot(true);
    m_sizeSave->setInterval(300);
    connect(m_sizeSave, &QTimer::timeout, this, &MainWindow::storeWindowSize);
}

WindowSize MainWindow::windowSize() const
{
    const bool maximised = isMaximized();
    return { maximised ? normalGeometry().size() : size(), maximised };
}

void MainWindow::storeWindowSize()
{
    m_sizeSave->stop();
    const WindowSize now = windowSize();
    if (!m_shownSize || now == *m_shownSize)
        return;
    m_shownSize = now;
    m_services.settings->write(windowSizeKey, now.toText());
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    if (!m_layout)
        return QWidget::resizeEvent(event);
    // The lists' first columns take the width their lists gain or lose.
    const int documentsWidth = m_documentList->width();
    const int resultsWidth = m_resultsList->width();
    m_layout->apply(size());
    for (const auto& [view, before] :
        { std::pair { m_documentList, documentsWidth }, { m_resultsList, resultsWidth } }) {
        const int gained = view->width() - before;
        if (gained != 0)
            view->setColumnWidth(0, std::max(view->columnWidth(0) + gained, px(1500)));
    }
    QWidget::resizeEvent(event);
    if (m_shownSize)
        m_sizeSave->start();
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && m_shownSize)
        m_sizeSave->start();
    QWidget::changeEvent(event);
}

void MainWindow::createPhraseLengthControls()
{
    m_frame = new QGroupBox(QStringLiteral("Number Of Words In Phrase"), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setGeometry(twipRect(120, 3250, 7800, 1530));
    m_frame->setStyleSheet(frameStyleSheet(designBackground()));
    m_frame->setMouseTracking(true);
    m_frame->installEventFilter(this);

    static constexpr int upperLeft[] = { 240, 1100, 1960, 2820, 3680, 4540, 5400, 6260, 7120 };
    static constexpr int lowerLeft[] = { 240, 1100, 1960, 2820, 3680, 4560, 5400, 6260, 7120 };
    for (int i = 0; i < phraseLengthBoxes; ++i) {
        auto* box = new QCheckBox(QString::number(i + 2), m_frame);
        // A control array: every box is named Check1 and carries its index.
        box->setObjectName(QStringLiteral("Check1"));
        box->setProperty("index", i);
        const bool upper = i < 9;
        const int top = upper ? 300 : (i >= 16 ? 660 : 650);
        box->setGeometry(twipRect(upper ? upperLeft[i] : lowerLeft[i - 9], top, 550, 255));
        box->setFont(arial(9));
        box->setMouseTracking(true);
        box->installEventFilter(this);
        m_lengthBoxes[std::size_t(i)] = box;
    }

    auto* moreLabel = new QLabel(QStringLiteral("More:"), m_frame);
    moreLabel->setObjectName(QStringLiteral("Label1"));
    moreLabel->setGeometry(twipRect(240, 1080, 480, 225));
    moreLabel->setFont(arial(9)); // the frame's style sheet would give it the default font

    m_moreField = new QLineEdit(QStringLiteral("2, 5, 6"), m_frame);
    m_moreField->setObjectName(QStringLiteral("Text1"));
    m_moreField->setGeometry(twipRect(840, 1020, 5655, 345));
    m_moreField->setFont(arial(9));

    addButton(m_frame, "PushButton10", "Help", 6600, 1020, 960, 345);
}

void MainWindow::setTabOrder()
{
    // The tab order of the design: lists, commands, then the phrase-length controls and the rest.
    QWidget* const order[] = { m_documentList, m_resultsList, m_buttons[AddFilesButton],
        m_buttons[AddFolderButton], m_buttons[ClearDocumentsButton], m_buttons[StartButton],
        m_buttons[SaveTextButton], m_buttons[SaveWorkbookButton], m_buttons[ClearResultsButton],
        m_lengthBoxes[0], m_lengthBoxes[1], m_lengthBoxes[2], m_lengthBoxes[3], m_lengthBoxes[4],
        m_lengthBoxes[5], m_lengthBoxes[6], m_lengthBoxes[7], m_lengthBoxes[8], m_lengthBoxes[9],
        m_lengthBoxes[10], m_buttons[PhraseHelpButton], m_buttons[CopyButton], m_lengthBoxes[11],
        m_lengthBoxes[12], m_lengthBoxes[13], m_lengthBoxes[14], m_lengthBoxes[15], m_buttons[SamplesButton],
        m_moreField, m_lengthBoxes[16], m_lengthBoxes[17], m_buttons[MoreLengthsHelpButton] };
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindow::createCommands()
{
    const CommandWindow window { [this] { return m_shortTitle; }, [this] { beginBusy(); },
        [this] { endBusy(); }, [this] { return isBusy(); } };
    m_listCommands = std::make_unique<DocumentListCommands>(
        DocumentListCommands::Services {
            m_services.prompter, m_services.fileChooser, m_services.settings, m_services.folderScanner },
        *m_documents, window);
    m_resultCommands
        = std::make_unique<ResultListCommands>(*m_services.prompter, *m_results, *m_shown, window);
    CountingDisplay display;
    display.runStarted = [this](std::size_t documents) { m_statusPanel->runStarted(documents); };
    display.showProgress = [this](const CountProgress& progress) { m_statusPanel->showProgress(progress); };
    display.showPhase = [this](CountPhase phase) {
        m_statusPanel->showPhase(phase);
        m_statusPanel->repaint();
    };
    display.stopRequested = [this] {
        keepFocusOffStop();
        m_statusPanel->stopRequested();
    };
    display.runEnded = [this](const RunSummary& summary) {
        keepFocusOffStop();
        m_statusPanel->runEnded(summary.stopped, describeRunSummary(summary));
    };
    display.addOptions = [this](CountOptions& options) {
        m_rangeAndOccurrences->applyTo(options);
        m_minimumFrequency->applyTo(options);
        m_phraseRules->applyTo(options);
    };
    display.showBusyPointer = [this] { setPointer(Pointer::Busy); };
    display.showDefaultPointer = [this] { setPointer(Pointer::Default); };
    m_counting = std::make_unique<CountingCommand>(
        CountingCommand::Services { m_services.reader, m_services.prompter, m_services.settings },
        *m_documents, *m_lengthChoice, *m_results, window, std::move(display));
    m_samples = std::make_unique<SamplesCommand>(
        SamplesCommand::Services { m_services.prompter, m_services.settings, m_services.urlOpener,
            m_services.programFolder, [this] { return m_shortTitle; } },
        *m_documents, *m_lengthChoice);
}

void MainWindow::connectCommands()
{
    DocumentListCommands* const list = m_listCommands.get();
    CountingCommand* const counting = m_counting.get();
    connect(m_buttons[AddFilesButton], &QPushButton::clicked, list, &DocumentListCommands::addWordFiles);
    connect(m_buttons[ClearDocumentsButton], &QPushButton::clicked, list,
        &DocumentListCommands::clearDocumentList);
    connect(
        m_buttons[AddFolderButton], &QPushButton::clicked, list, &DocumentListCommands::addWordFilesInFolder);
    connect(m_buttons[PhraseHelpButton], &QPushButton::clicked, this,
        [this] { showPhraseHelp(*m_services.prompter, m_shortTitle); });
    connect(m_buttons[StartButton], &QPushButton::clicked, counting, &CountingCommand::startCounting);
    connect(m_statusPanel, &StatusPanel::stopClicked, counting, &CountingCommand::stopCounting);
    connect(m_phraseRules->sharedPassagesButton(), &QPushButton::clicked, counting,
        [this, counting] { counting->listSharedPassages(m_phraseRules->passageMinimumWords()); });
    connect(m_buttons[ClearResultsButton], &QPushButton::clicked, m_resultCommands.get(),
        &ResultListCommands::clearResults);
    connect(
        m_buttons[SaveTextButton], &QPushButton::clicked, m_exports, &ResultExports::saveResultsAsTextFile);
    connect(m_buttons[SaveWorkbookButton], &QPushButton::clicked, m_exports,
        &ResultExports::saveResultsAsWorkbook);
    connect(m_buttons[CopyButton], &QPushButton::clicked, m_exports, &ResultExports::copyResultsToClipboard);
    connect(m_buttons[MoreLengthsHelpButton], &QPushButton::clicked, this,
        [this] { showMoreLengthsHelp(*m_services.prompter, m_shortTitle); });
    connect(m_buttons[SamplesButton], &QPushButton::clicked, this, [this] { m_samples->loadSamples(); });
    connect(counting, &CountingCommand::countingEnded, this, &MainWindow::countingEnded);
    connect(list, &DocumentListCommands::folderScanEnded, this, &MainWindow::folderScanEnded);
    bindPhraseLengthControls();
}

void MainWindow::bindPhraseLengthControls()
{
    // Both ways: the user's changes go to the choice, which stores them; the program's show in the controls.
    for (int i = 0; i < phraseLengthBoxes; ++i) {
        QCheckBox* box = m_lengthBoxes[std::size_t(i)];
        connect(box, &QCheckBox::toggled, m_lengthChoice,
            [this, i](bool checked) { m_lengthChoice->setChecked(i, checked); });
    }
    connect(m_lengthChoice, &PhraseLengthChoice::checkedChanged, this,
        [this](int i, bool checked) { m_lengthBoxes[std::size_t(i)]->setChecked(checked); });
    connect(m_moreField, &QLineEdit::textChanged, m_lengthChoice, &PhraseLengthChoice::setMoreText);
    connect(m_lengthChoice, &PhraseLengthChoice::moreTextChanged, this, [this](const QString& text) {
        // Setting the text the field holds already would move its cursor to the end.
        if (m_moreField->text() != text)
            m_moreField->setText(text);
    });
}

bool MainWindow::startUp()
{
    StartUpWindow window;
    window.applySkin = [this] { applySkinColour(); };
    window.loadHandPointer = [this](const QString& path) { m_handCursor = loadCursorFile(path); };
    window.setCaption = [this](const QString& title) { setWindowTitle(title); };
    window.setIcon = [this] { setWindowIcon(QIcon(QStringLiteral(":/lexomira/lexomira.png"))); };
    window.setShortTitle = [this](const QString& shortTitle) { m_shortTitle = shortTitle; };
    window.setDocumentColumns = [this] { m_documentList->setColumnWidth(0, px(7000)); };
    window.setResultColumns = [this] {
        m_resultsList->setColumnWidth(0, px(3500));
        m_resultsList->setColumnWidth(1, px(1700));
        m_resultsList->setColumnWidth(2, px(1700));
    };
    return runStartUp({ m_services.reader, m_services.prompter, m_services.settings, m_services.urlOpener,
                          m_services.random, m_services.programFolder },
        *m_lengthChoice, window);
}

void MainWindow::applySkinColour()
{
    // The skin file's own format is not read; its presence gives the window the button-face colour.
    if (!hasSkinFile(m_services.programFolder))
        return;
    const QColor face = QGuiApplication::palette().color(QPalette::Button);
    QPalette skinned = palette();
    skinned.setColor(QPalette::Window, face);
    setPalette(skinned);
    m_frame->setStyleSheet(frameStyleSheet(face));
}

void MainWindow::showCentred()
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The size the user last gave the window, within the screen.
    const std::optional<WindowSize> stored = WindowSize::fromText(m_services.settings->read(windowSizeKey));
    if (stored) {
        QSize restored = stored->size;
        if (screen)
            restored = restored.boundedTo(screen->availableGeometry().size());
        resize(restored.expandedTo(minimumSize()));
    }
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (stored && stored->maximised)
        showMaximized();
    else
        show();
    // From here on a change of size or state is the user's, and is stored.
    m_shownSize = windowSize();
}

void MainWindow::setPointer(Pointer pointer)
{
    if (m_busyCommands > 0)
        pointer = Pointer::Busy;
    m_pointer = pointer;
    // The text field has a pointer of its own, which the busy pointer covers too.
    m_moreField->setCursor(pointer == Pointer::Busy ? Qt::WaitCursor : Qt::IBeamCursor);
    switch (pointer) {
    case Pointer::Busy:
        setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        setCursor(m_handCursor ? *m_handCursor : QCursor(Qt::ArrowCursor));
        break;
    case Pointer::Default:
    case Pointer::Arrow:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void MainWindow::beginBusy()
{
    ++m_busyCommands;
    setPointer(Pointer::Busy);
}

void MainWindow::endBusy(Pointer after)
{
    if (m_busyCommands > 0 && --m_busyCommands == 0)
        setPointer(after);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (watched == m_documentList->viewport()) {
            QStringList refused;
            const QStringList paths = acceptFileDrop(static_cast<QDropEvent*>(event), refused);
            if (event->type() == QEvent::Drop && (!paths.isEmpty() || !refused.isEmpty()))
                m_listCommands->addDroppedPaths(paths, refused);
            return true;
        }
        break;
    case QEvent::MouseMove:
        // The pointer rules; a busy pointer stays until its command ends.
        if (!isBusy()) {
            // A move that a child ignores reaches its parents too: the window and the frame act only
            // for their own background.
            const auto onBackground = [event](QWidget* widget) {
                return !widget->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            };
            if (qobject_cast<QPushButton*>(watched))
                setPointer(Pointer::Custom);
            else if ((watched == this && onBackground(this)) || (watched == m_frame && onBackground(m_frame))
                || qobject_cast<QCheckBox*>(watched) || watched == m_resultsList->viewport())
                setPointer(Pointer::Default);
        }
        break;
    case QEvent::MouseButtonPress:
        // A press beside the rows keeps the selection, so that a double-click anywhere in a list removes
        // the selected row.
        if (watched == m_documentList->viewport() || watched == m_resultsList->viewport()) {
            auto* view = watched == m_documentList->viewport() ? m_documentList : m_resultsList;
            if (!view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
                return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == m_documentList->viewport())
            m_listCommands->removeDocument(selectedCurrentRow(*m_documentList));
        else if (watched == m_resultsList->viewport())
            m_resultCommands->removeResult(selectedCurrentRow(*m_resultsList));
        break;
    case QEvent::KeyPress: {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        if (key == Qt::Key_Escape && m_statusPanel->isRunning()) {
            m_counting->stopCounting();
            return true;
        }
        // Return presses the focused button, like Space.
        if (auto* button = qobject_cast<QPushButton*>(watched); button
            && (key == Qt::Key_Return || key == Qt::Key_Enter) && keyEvent->modifiers() == Qt::NoModifier) {
            if (!keyEvent->isAutoRepeat())
                button->click();
            return true;
        }
        if (watched == m_documentList && key == Qt::Key_Delete) {
            m_listCommands->removeDocument(selectedCurrentRow(*m_documentList));
            return true;
        }
        if (watched == m_resultsList && key == Qt::Key_Space) {
            toggleSelectedResults();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // The focus mark shows from the start, not only after the first Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing ends the program at once, also during a run: the run stops after the documents being read.
    m_counting->close();
    m_listCommands->close();
    if (m_sizeSave->isActive())
        storeWindowSize();
    event->accept();
}

bool MainWindow::waitForCountToEnd(std::chrono::milliseconds timeout)
{
    return m_counting->waitForRunToEnd(timeout);
}

void MainWindow::keepFocusOffStop()
{
    // Stop is about to be disabled, which would hand the focus on to the filter field, where the next
    // Space would type. It goes back to the command that starts a count.
    const auto* stop = m_statusPanel->findChild<QPushButton*>(QStringLiteral("StopButton"));
    if (stop && focusWidget() == stop)
        m_buttons[StartButton]->setFocus(Qt::OtherFocusReason);
}

void MainWindow::toggleSelectedResults()
{
    QItemSelectionModel& selection = *m_resultsList->selectionModel();
    // Space on a row that has the focus mark but no selection selects it first, so it acts on what shows.
    if (!selection.hasSelection() && selection.currentIndex().isValid())
        selection.select(selection.currentIndex(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_shown->toggleCheckedRows(m_resultsList->selectedRowsOfList());
}

} // namespace lexomira
