#pragma once

// C++
#include <cstdint>
#include <span>

// Qt
#include <QList>
#include <QRect>
#include <QString>

// Local
#include "joinoptions.h"

namespace tessaline {

// How many pages a joined picture of this length is cut into; 1 when it is not cut. Pages of at
// most a length are as many as pages of nine tenths of it take.
int PageCount(int length, const PageOptions& pages);
// The longest a page may be: the options' length, or no bound for a number of pages.
int MaxPageLength(const PageOptions& pages);

// Where each page after the first begins along a length cut into pageCount pages: each cut lies
// within a tenth of a page of its even place, at the quietest line there (the least busyness, the
// nearest to the even place among equally quiet ones), and no page is longer than maxPage.
// busyness holds one figure per line along the length; empty, every cut stays at its even place.
QList<int> ChooseCuts(std::span<const std::uint64_t> busyness, int length, int pageCount, int maxPage);

// The pages of a joined picture of this size cut at these places along its length.
QList<QRect> PageRects(QSize joined, Orientation orientation, const QList<int>& cuts);

// A page's name: the base name's stem, "-" and the page's number, then the base's extension, so
// that joined.jpg gives joined-1.jpg, joined-2.jpg, ...
QString PagePath(const QString& basePath, int number);

} // namespace tessaline
