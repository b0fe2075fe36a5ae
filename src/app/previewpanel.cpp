/*
 * Shows what LivePreview builds, in three labels placed by hand. resizeEvent fixes their places
 * and tells the preview the picture's size in device pixels. Each built signal runs showPreview,
 * which puts either the image or the refusal text in the picture label and fills the two lines
 * below it.
 */
#include "previewpanel.h"

// Qt
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>

// Local
#include "preview/livepreview.h"

namespace tessaline {

namespace {
// Plain text, so that a file name is shown exactly as it is spelled.
QLabel* NewLine(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}
}

PreviewPanel::PreviewPanel(LivePreview& preview, QWidget* parent)
    : QGroupBox(QStringLiteral("Preview"), parent)
    , m_preview(preview)
    , m_picture(new QLabel(this))
    , m_facts(NewLine(this))
    , m_unreadable(NewLine(this))
{
    // A light ground, on which a white fill of the joined picture still shows.
    QPalette ground = m_picture->palette();
    ground.setColor(QPalette::Window, QColor(0xec, 0xec, 0xec));
    m_picture->setPalette(ground);
    m_picture->setAutoFillBackground(true);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setWordWrap(true);
    m_picture->setTextFormat(Qt::PlainText);
    m_picture->setStyleSheet(QStringLiteral("color: #a01818;"));
    m_unreadable->setStyleSheet(QStringLiteral("color: #a01818;"));
    // Nothing is drawn until the preview reports a build; the size it builds at comes from
    // resizeEvent.
    connect(&m_preview, &LivePreview::built, this, &PreviewPanel::showPreview);
}

void PreviewPanel::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    // Fixed places, so that a longer text below never shrinks the picture and asks for another.
    const int margin = 8;
    const int line = fontMetrics().height() + 2;
    const int top = fontMetrics().height() + 4;
    const int width = this->width() - 2 * margin;
    m_unreadable->setGeometry(margin, height() - margin - line, width, line);
    m_facts->setGeometry(margin, m_unreadable->y() - line, width, line);
    m_picture->setGeometry(margin, top, width, m_facts->y() - top - 2);
    // At a device pixel ratio of 2, a 400x240 label asks for an 800x480 picture, so the image
    // stays sharp.
    m_preview.setArea(m_picture->size() * devicePixelRatio());
}

void PreviewPanel::showPreview()
{
    const PreviewPicture& preview = m_preview.picture();
    // A refusal wins over any image; a null image with no refusal leaves the label with empty
    // text.
    if (!preview.refusal.isEmpty() || preview.image.isNull()) {
        m_picture->setText(preview.refusal);
    } else {
        QPixmap pixmap = QPixmap::fromImage(preview.image);
        // The ratio tells the label to show the device-pixel image at the label's own logical
        // size.
        pixmap.setDevicePixelRatio(devicePixelRatio());
        m_picture->setPixmap(pixmap);
    }
    m_picture->setToolTip(preview.refusal);
    const QString unreadable = UnreadableNote(preview);
    m_facts->setText(PreviewFacts(preview));
    // Elided to the label's width as it stands now, so this relies on resizeEvent having placed
    // the label; the tooltip keeps every name, one per line.
    m_unreadable->setText(fontMetrics().elidedText(unreadable, Qt::ElideRight, m_unreadable->width()));
    m_unreadable->setToolTip(preview.unreadable.join(QLatin1Char('\n')));
}

} // namespace tessaline
