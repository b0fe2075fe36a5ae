#include "reducedsizecaption.h"

// Qt
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QLabel>
#include <QSlider>
#include <QtConcurrent/QtConcurrentRun>

// Local
#include "join/joinplan.h"

namespace tessaline {

ReducedSizeCaption::ReducedSizeCaption(QLabel& label, QSlider& percent, QAbstractButton& stacked,
                                       QAbstractItemModel& entries, std::function<JoinRequest()> current,
                                       QObject* parent)
    : QObject(parent)
    , m_label(label)
    , m_percent(percent)
    , m_current(std::move(current))
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(150);
    connect(&m_delay, &QTimer::timeout, this, &ReducedSizeCaption::measure);
    connect(&m_watcher, &QFutureWatcher<QSize>::finished, this, [this] {
        // A result that a later change has overtaken is dropped: its measuring is due again.
        if (!m_delay.isActive() && !m_watcher.isCanceled()) {
            m_size = m_watcher.result();
            show();
        }
    });
    // This object is the connections' context: the list's model still signals while the window's
    // children are destroyed, after this may be gone.
    const auto remeasure = [this] { m_delay.start(); };
    connect(&m_percent, &QSlider::valueChanged, this, [this, remeasure] {
        show();
        remeasure();
    });
    connect(&stacked, &QAbstractButton::toggled, this, remeasure);
    connect(&entries, &QAbstractItemModel::rowsInserted, this, remeasure);
    connect(&entries, &QAbstractItemModel::rowsRemoved, this, remeasure);
    connect(&entries, &QAbstractItemModel::dataChanged, this, remeasure);
    connect(&entries, &QAbstractItemModel::modelReset, this, remeasure);
}

void ReducedSizeCaption::show()
{
    QString caption = QString::number(m_percent.value()) + QLatin1Char('%');
    if (m_size.isValid() && !m_size.isEmpty())
        caption += QStringLiteral(" (%1 x %2 pixels)").arg(m_size.width()).arg(m_size.height());
    m_label.setText(caption);
}

void ReducedSizeCaption::measure()
{
    const JoinRequest request = m_current();
    m_watcher.setFuture(QtConcurrent::run(ReducedJoinSize, request.files, request.options));
}

} // namespace tessaline
