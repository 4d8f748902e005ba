/*
 * Plain size and position arithmetic for windows, with no widgets involved. It reads and writes
 * the remembered "WxH" text, chooses an opening size from that or from the screen's free area, and
 * moves rectangles so they lie inside that area; centredOver builds on keptInside.
 */
#include "station/window_fit.h"

#include <algorithm>
#include <charconv>

namespace windowfit {

namespace {

constexpr int kSmallest = 100;
constexpr int kLargest = 20000;

std::optional<int> readSide(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // The whole text must be decimal digits: "768 " or "" gives nothing, and a number too large for
  // int fails in from_chars and gives nothing too.
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  if (value < kSmallest || value > kLargest) return std::nullopt;
  return value;
}

}  // namespace

std::optional<QSize> readSize(std::string_view text) {
  // Only the first 'x' splits, so "1366x768x2" leaves "768x2" as the height, which is refused.
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = readSide(text.substr(0, x));
  const auto height = readSide(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return QSize(*width, *height);
}

std::string sizeText(QSize size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

QSize openingSize(QSize minimum, QSize available, std::optional<QSize> remembered) {
  // With nothing remembered and a free area of 1920x1040, the wish is 1728x936; with a minimum of
  // 1200x700 and a free area of 1024x600, the result is 1200x700.
  const QSize wanted = remembered ? *remembered : available * 0.9;
  // The free area bounds the window unless it is smaller than the least the
  // pages need: then the window keeps that least size and can be moved.
  return wanted.boundedTo(available).expandedTo(minimum);
}

QRect keptInside(QRect rect, QRect area) {
  // right() is left + width - 1, so right() + 1 - width is the last x at which the rectangle still
  // ends inside: area 0..1919 and a width of 400 allow x up to 1520. The max with the left edge
  // comes last, so an oversized rectangle ends at the area's top left.
  int x = std::min(rect.x(), area.right() + 1 - rect.width());
  int y = std::min(rect.y(), area.bottom() + 1 - rect.height());
  x = std::max(x, area.left());
  y = std::max(y, area.top());
  rect.moveTopLeft(QPoint(x, y));
  return rect;
}

QPoint centredOver(QSize size, QRect over, QRect area) {
  QRect rect(QPoint(0, 0), size);
  rect.moveCenter(over.center());
  return keptInside(rect, area).topLeft();
}

}  // namespace windowfit
