#include "sharinggroup.h"

// Qt
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace tessaline {

namespace {
// 0 is no limit; the settings table gives the range.
QSpinBox* NewLimitBox(QWidget* parent, const char* key, const QString& unit)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(key));
    box->setSuffix(QLatin1Char(' ') + unit);
    box->setSpecialValueText(QStringLiteral("No limit"));
    return box;
}
}

SharingGroup::SharingGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("Sharing"), parent)
    , m_maxSide(NewLimitBox(this, "MaxSide", QStringLiteral("px")))
    , m_maxSize(NewLimitBox(this, "MaxSizeKB", QStringLiteral("KB")))
    , m_pagesMode(new QComboBox(this))
    , m_pagesValue(new QSpinBox(this))
{
    m_pagesMode->setObjectName(QStringLiteral("PagesMode"));
    // The number beside counts pixels a page or pages, as the choice says; restoring both tells
    // no handler, so neither changes with the other.
    m_pagesMode->addItems({QStringLiteral("One picture"), QStringLiteral("Pages of at most (px)"),
                           QStringLiteral("Number of pages")});
    m_pagesValue->setObjectName(QStringLiteral("PagesValue"));
    // Two rows, the limits side by side: the group keeps the height it had with the limits alone,
    // so the window still fits its screens.
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Longest side at most"), this), 0, 0);
    grid->addWidget(m_maxSide, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("At most"), this), 0, 2);
    grid->addWidget(m_maxSize, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Pages"), this), 1, 0);
    grid->addWidget(m_pagesMode, 1, 1, 1, 2);
    grid->addWidget(m_pagesValue, 1, 3);
    // The labels keep their whole text; the boxes take what is left of the group's width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setHorizontalSpacing(4);
    const QMargins margins = grid->contentsMargins();
    grid->setContentsMargins(4, margins.top(), 4, margins.bottom());
}

void SharingGroup::setPageLength(int pixels)
{
    m_pagesValue->setValue(pixels);
    m_pagesMode->setCurrentIndex(int(PageSplit::Length));
}

void SharingGroup::setMaxSide(int pixels)
{
    m_maxSide->setValue(pixels);
}

QList<OptionBinding> SharingGroup::bindings() const
{
    return {{SettingKey::MaxSide, m_maxSide}, {SettingKey::MaxSizeKB, m_maxSize}, {SettingKey::PagesMode, m_pagesMode},
            {SettingKey::PagesValue, m_pagesValue}};
}

} // namespace tessaline
