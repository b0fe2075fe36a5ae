/*
 * Keeps the slider's caption current: the percentage alone, and, once the preview has a plan, the
 * reduced picture's size and page count worked out from that plan.
 */
#include "reducedsizecaption.h"

// Qt
#include <QLabel>
#include <QSlider>

// Local
#include "join/joinplanner.h"
#include "join/pagesplit.h"
#include "preview/livepreview.h"

namespace tessaline {

ReducedSizeCaption::ReducedSizeCaption(QLabel& label, QSlider& percent, LivePreview& preview, QObject* parent)
    : QObject(parent)
    , m_label(label)
    , m_percent(percent)
    , m_preview(preview)
{
    connect(&m_percent, &QSlider::valueChanged, this, &ReducedSizeCaption::show);
    connect(&m_preview, &LivePreview::built, this, &ReducedSizeCaption::show);
}

void ReducedSizeCaption::show()
{
    QString caption = QString::number(m_percent.value()) + QLatin1Char('%');
    // The optional is held by value, so setting reducePercent changes only this copy and never the
    // preview's own plan.
    if (std::optional<JoinPlan> plan = m_preview.picture().plan) {
        plan->options.reducePercent = m_percent.value();
        const QSize size = ReducedJoinSize(*plan);
        // Pages are counted along the side the pictures are joined on. For example, 50% giving
        // 1200x3000 vertically reads "50% (1200 x 3000 pixels in 3 pages)" when PageCount returns
        // 3.
        const int pages = PageCount(plan->options.orientation == Orientation::Vertical ? size.height() : size.width(),
                                    plan->options.pages);
        if (!size.isEmpty())
            caption += QStringLiteral(" (%1 x %2 pixels%3)")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(pages > 1 ? QStringLiteral(" in %1 pages").arg(pages) : QString());
    }
    m_label.setText(caption);
}

} // namespace tessaline
