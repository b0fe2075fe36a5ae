#include "sharinggroup.h"

// Qt
#include <QFormLayout>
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
{
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Longest side at most"), m_maxSide);
    form->addRow(QStringLiteral("At most"), m_maxSize);
}

void SharingGroup::setMaxSide(int pixels)
{
    m_maxSide->setValue(pixels);
}

QList<OptionBinding> SharingGroup::bindings() const
{
    return {{SettingKey::MaxSide, m_maxSide}, {SettingKey::MaxSizeKB, m_maxSize}};
}

} // namespace tessaline
