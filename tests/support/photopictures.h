#pragma once

// Qt
#include <QSize>
#include <QString>

namespace tessaline {

// Writes a JPEG picture whose detail falls off with fineness as in a camera photograph: soft
// shapes over a gradient with a little sensor noise, and no hard one-pixel lines. Returns its path;
// fails the running test when it cannot be written.
QString MakePhotoJpeg(const QString& path, QSize size, int quality = 90);

} // namespace tessaline
