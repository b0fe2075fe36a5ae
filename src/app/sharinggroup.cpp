#include "sharinggroup.h"

// Qt
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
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
    auto* pages = new QHBoxLayout;
    pages->addWidget(m_pagesMode);
    pages->addWidget(m_pagesValue);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Longest side at most"), m_maxSide);
    form->addRow(QStringLiteral("At most"), m_maxSize);
    form->addRow(QStringLiteral("Pages"), pages);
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
