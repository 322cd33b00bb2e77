/*
 * Keeps the "MemoryLimit" setting and an editable combo box in step. The constructor fills the box
 * with Automatic and fixed sizes, shows the stored value, and sends both a pick from the list and
 * the end of typing to commit. commit stores an empty string for Automatic or blank text, stores
 * the upper-cased text when parseMemorySize accepts it, and stores nothing otherwise. It always
 * ends with showStored, so afterwards the box shows what the setting really holds.
 */
#include "shell/MemoryLimitField.h"

#include "counting/MemoryBudget.h"
#include "shell/commands/SettingsStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace lexomira {
namespace {

constexpr const char* kMemoryLimitKey = "MemoryLimit";
const QString automatic = QStringLiteral("Automatic");

} // namespace

MemoryLimitField::MemoryLimitField(SettingsStore& settings, QHBoxLayout& listControls, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_box(new QComboBox)
{
    m_box->setObjectName(QStringLiteral("MemoryLimit"));
    m_box->setEditable(true);
    // NoInsert keeps typed sizes out of the item list; otherwise each Enter would add another
    // entry beside the fixed sizes.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->addItem(automatic);
    for (const char* size : { "1G", "2G", "4G", "8G", "16G" })
        m_box->addItem(QLatin1String(size));
    m_box->setMinimumContentsLength(9);
    m_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_box->setToolTip(QStringLiteral("Memory a count may use (Automatic: %1, 60% of this computer's memory). "
                                     "A count that needs more runs in passes; the phrases are the same.")
                          .arg(describeMemorySize(defaultMemoryBudget())));
    showStored();
    connect(m_box, &QComboBox::activated, this, &MemoryLimitField::commit);
    connect(m_box->lineEdit(), &QLineEdit::editingFinished, this, &MemoryLimitField::commit);

    auto* label = new QLabel(QStringLiteral("Memory:"));
    label->setBuddy(m_box);
    listControls.addWidget(label);
    listControls.addWidget(m_box);
}

void MemoryLimitField::commit()
{
    const QString text = m_box->currentText().trimmed();
    // "automatic" in any letter case, or a field left blank, both mean nothing is stored.
    if (text.compare(automatic, Qt::CaseInsensitive) == 0 || text.isEmpty()) {
        m_settings.write(QLatin1String(kMemoryLimitKey), QString());
    } else if (parseMemorySize(text)) {
        // Upper-casing stores a typed "2g" as "2G", the same form as the listed items.
        m_settings.write(QLatin1String(kMemoryLimitKey), text.toUpper());
    }
    // A rejected text such as "lots" writes nothing, and this puts the stored value back in the
    // box.
    showStored();
}

void MemoryLimitField::showStored()
{
    const QString stored = m_settings.read(QLatin1String(kMemoryLimitKey)).trimmed();
    // A stored value that is not a size counts as automatic, as the count reads it.
    m_box->setCurrentText(parseMemorySize(stored) ? stored : automatic);
}

} // namespace lexomira
