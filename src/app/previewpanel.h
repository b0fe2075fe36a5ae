#pragma once

// Qt
#include <QGroupBox>

class QLabel;

namespace tessaline {

class LivePreview;

// The preview beside the list: the joined picture as it would be written, or in its place why the
// join would be refused; under it the picture's size, quality and file size, and the listed files
// that cannot be read, each line shortened to the panel's width and whole as its tooltip. It shows
// what preview builds, and tells preview the size to draw at.
class PreviewPanel : public QGroupBox
{
public:
    PreviewPanel(LivePreview& preview, QWidget* parent);

    // Where the picture (or the refusal) shows, and the facts line and the note of unreadable files.
    QLabel* picture() const { return m_picture; }
    QLabel* facts() const { return m_facts; }
    QLabel* unreadable() const { return m_unreadable; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPreview();
    // Shortens the two lines to the width their labels have now.
    void elideLines();

    LivePreview& m_preview;
    QLabel* m_picture;
    QLabel* m_facts;
    QLabel* m_unreadable;
    // The lines whole, as the labels' tooltips show them.
    QString m_factsText;
    QString m_unreadableText;
};

} // namespace tessaline
