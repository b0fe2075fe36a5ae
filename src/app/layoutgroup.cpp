/*
 * Builds the window's "Layout" option group. Each control is created with its setting key as
 * objectName and placed in a form whose labels carry Alt letters. Combo boxes start with empty
 * entries that Reword captions later, so setStacked can reword the size, alignment and per-row
 * choices for the orientation without moving any chosen index. Every user-facing change is relayed
 * as the single changed signal, and bindings pairs each control with its SettingKey.
 */
#include "layoutgroup.h"

// Qt
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

// Local
#include "colourbutton.h"

namespace tessaline {

namespace {
// Spacing and border share this shape: a whole pixel count from 0 to kMaxLayoutGap, named by its
// key.
QSpinBox* NewPixelBox(QWidget* parent, const char* key)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(key));
    box->setRange(0, kMaxLayoutGap);
    box->setSuffix(QStringLiteral(" px"));
    return box;
}

// Makes count blank entries, so every index a setting can select exists before any caption does;
// Reword supplies the text.
QComboBox* NewChoice(QWidget* parent, const char* key, int count)
{
    auto* choice = new QComboBox(parent);
    choice->setObjectName(QLatin1String(key));
    for (int i = 0; i < count; ++i)
        choice->addItem(QString());
    return choice;
}

// Keeps the chosen entry while its caption changes.
void Reword(QComboBox& choice, const QStringList& captions)
{
    // Renames entry by entry and never adds or removes one; an entry beyond the captions keeps its
    // text.
    for (int i = 0; i < captions.size(); ++i)
        choice.setItemText(i, captions[i]);
}
}

LayoutGroup::LayoutGroup(Dialogs& dialogs, QWidget* parent)
    : QGroupBox(QStringLiteral("Layout"), parent)
{
    // The entry counts here, 2, 3 and 4, must match the caption lists given to Reword below and in
    // setStacked.
    m_matching = NewChoice(this, "LayoutMatching", 2);
    m_alignment = NewChoice(this, "LayoutAlignment", 3);
    m_background = new ColourButton(dialogs, QStringLiteral("Background Colour"), this);
    m_background->setObjectName(QStringLiteral("LayoutBackground"));
    m_spacing = NewPixelBox(this, "LayoutSpacing");
    m_border = NewPixelBox(this, "LayoutBorder");
    m_columns = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("LayoutColumns"));
    m_columns->setRange(0, kMaxLayoutColumns);
    // 0 puts every picture in one line: the plain join.
    m_columns->setSpecialValueText(QStringLiteral("All"));
    // Its text comes only from setStacked; as buddy of the columns box, its Alt letter moves to
    // that box.
    m_columnsLabel = new QLabel(this);
    m_columnsLabel->setBuddy(m_columns);
    m_captions = NewChoice(this, "LayoutCaptions", 4);
    Reword(*m_captions, {QStringLiteral("none"), QStringLiteral("file name"), QStringLiteral("number"),
                         QStringLiteral("file name without extension")});
    m_captionSize = new QSpinBox(this);
    m_captionSize->setObjectName(QStringLiteral("LayoutCaptionSize"));
    m_captionSize->setRange(kMinCaptionSize, kMaxCaptionSize);
    m_captionSize->setSuffix(QStringLiteral(" px"));
    m_captionSize->setToolTip(QStringLiteral("The captions' text height in pixels of the joined picture"));
    // Set after setRange, because setValue clamps to the range in force at that moment.
    m_captionSize->setValue(kDefaultCaptionSize);
    m_trimOverlap = new QCheckBox(QStringLiteral("Remove overlaps"), this);
    m_trimOverlap->setObjectName(QStringLiteral("TrimOverlap"));
    m_trimOverlap->setToolTip(QStringLiteral("Overlapping screenshots: the rows each repeats of the one before, and a "
                                             "header or footer they all show, are kept once."));

    // Each label's letter, with Alt, moves to its control; none is a letter of the window's buttons.
    // Every letter of "Captions" is taken, so it has none.
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Ma&tch sizes:"), m_matching);
    form->addRow(QStringLiteral("Ali&gn:"), m_alignment);
    form->addRow(QStringLiteral("Bac&kground:"), m_background);
    form->addRow(QStringLiteral("S&pacing:"), m_spacing);
    form->addRow(QStringLiteral("&Border:"), m_border);
    form->addRow(m_columnsLabel, m_columns);
    auto* captionsRow = new QHBoxLayout;
    captionsRow->addWidget(m_captions, 1);
    captionsRow->addWidget(m_captionSize);
    form->addRow(QStringLiteral("Captions:"), captionsRow);
    form->addRow(m_trimOverlap);
    // Starts worded for side by side; nothing else sets the wording at construction.
    setStacked(false);

    // Connected after every default is set, so building the group emits no changed; any later
    // change of index, colour, check or value emits it, whoever makes it.
    const auto changedByUser = [this] { emit changed(); };
    connect(m_matching, &QComboBox::currentIndexChanged, this, changedByUser);
    connect(m_alignment, &QComboBox::currentIndexChanged, this, changedByUser);
    connect(m_captions, &QComboBox::currentIndexChanged, this, changedByUser);
    connect(m_background, &ColourButton::colourChosen, this, changedByUser);
    connect(m_trimOverlap, &QCheckBox::toggled, this, changedByUser);
    for (QSpinBox* box : {m_spacing, m_border, m_columns, m_captionSize})
        connect(box, &QSpinBox::valueChanged, this, changedByUser);
}

void LayoutGroup::setStacked(bool stacked)
{
    // For stacked, entry 1 reads "Same width" instead of "Same height"; an index of 1 chosen
    // before stays chosen.
    Reword(*m_matching, {QStringLiteral("Keep sizes"), stacked ? QStringLiteral("Same width") : QStringLiteral("Same height")});
    Reword(*m_alignment, stacked ? QStringList{QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")}
                                 : QStringList{QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
    m_columnsLabel->setText(stacked ? QStringLiteral("Per colum&n:") : QStringLiteral("Per ro&w:"));
}

QList<OptionBinding> LayoutGroup::bindings() const
{
    // Each key here names the same control whose objectName was set from it above, for example
    // LayoutSpacing with m_spacing.
    return {{SettingKey::LayoutMatching, m_matching}, {SettingKey::LayoutAlignment, m_alignment},
            {SettingKey::LayoutBackground, m_background}, {SettingKey::LayoutSpacing, m_spacing},
            {SettingKey::LayoutBorder, m_border}, {SettingKey::LayoutColumns, m_columns},
            {SettingKey::LayoutCaptions, m_captions}, {SettingKey::LayoutCaptionSize, m_captionSize},
            {SettingKey::TrimOverlap, m_trimOverlap}};
}

} // namespace tessaline
