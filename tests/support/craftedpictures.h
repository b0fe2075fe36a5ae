#pragma once

// Qt
#include <QByteArray>
#include <QSize>

namespace tessaline {

// Hostile JPEGs of a few hundred bytes, made in the test: each is a small real picture whose
// frame header then claims another size, so that its scans cover only a corner of what a decoder
// sets out to hold.

// A progressive colour JPEG claiming this size; with adobeRgb, carrying an Adobe RGB profile.
QByteArray ProgressiveJpegClaiming(QSize claimed, bool adobeRgb = false);
// A baseline gray JPEG claiming this size.
QByteArray GrayJpegClaiming(QSize claimed);
// A flat progressive JPEG of size whose last scan comes again and again, to scans in all.
QByteArray JpegOfScans(QSize size, int scans);
// The JPEG with its frame header's size replaced.
QByteArray WithClaimedSize(QByteArray jpeg, QSize claimed);

// The highest resident memory this process has had, in bytes, as the kernel counts it.
qint64 PeakResidentBytes();

} // namespace tessaline
