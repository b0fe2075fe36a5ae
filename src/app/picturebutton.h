#pragma once

// Qt
#include <QPushButton>

namespace tessaline {

// A tall push button that shows an arrow picture above its caption and wraps the caption, so
// "Move Up" and "Move Down" fit their narrow buttons at the push-button font.
class PictureButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Arrow { Up, Down };

    PictureButton(Arrow arrow, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Arrow m_arrow;
};

} // namespace tessaline
