#include "console/Console.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "console/Numbers.h"
#include "console/ProgramEnd.h"
#include "console/RuntimeFailure.h"
#include "console/StandardPalette.h"
#include "console/Font8x8.h"

namespace foodweb {

namespace {

constexpr int kCellSize = 8;
constexpr int kScrollingRows = 24;  // row 25 never scrolls
// A text row is one band, so what a cell's printing changed is its band.
static_assert(kCellSize == kBandHeight && kTextRows == kBandCount);
static_assert(kTextColumns <= 64, "a text row's cells are bits of one word");

constexpr std::uint64_t kAllColumns = bitRange(0, kTextColumns - 1);

// A mask of the bytes of two words that are equal: bit k set when byte k
// (from the lowest) of a and b is the same.
std::uint32_t equalBytes(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t difference = a ^ b;
    // 0x80 in each byte of `difference` that is zero, and 0 elsewhere: no
    // carry crosses a byte, as the top bit is kept out of the sum.
    const std::uint64_t zeroBytes = ~(((difference & kLow7) + kLow7) | difference | kLow7);
    // Gathers the eight top bits, byte k's to bit 56 + k.
    return static_cast<std::uint32_t>(((zeroBytes >> 7) * 0x0102040810204080ULL) >> 56);
}

std::uint64_t loadWord(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether the n pixels from p are all of this colour already: eight at a
// time, which the page's memcmp (a byte at a time) is not.
bool alreadyFilled(const std::uint8_t* p, std::size_t n, std::uint8_t colour) {
    const std::uint64_t eightOfColour = 0x0101010101010101ULL * colour;
    std::size_t i = 0;
    for (; i + sizeof eightOfColour <= n; i += sizeof eightOfColour) {
        if (loadWord(p + i) != eightOfColour) {
            return false;
        }
    }
    for (; i < n; ++i) {
        if (p[i] != colour) {
            return false;
        }
    }
    return true;
}

std::uint8_t lowByte(std::int16_t colour) { return static_cast<std::uint8_t>(colour & 0xFF); }

// The eight pixels of a glyph row for each row byte (bit 7 leftmost), so a
// cell is painted a row at a time rather than a pixel at a time.
using CellRow = std::array<std::uint8_t, kCellSize>;
constexpr std::array<CellRow, 256> kCellRows = [] {
    std::array<CellRow, 256> rows{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int dx = 0; dx < kCellSize; ++dx) {
            rows[static_cast<std::size_t>(bits)][static_cast<std::size_t>(dx)] =
                (bits & (0x80 >> dx)) != 0 ? kTextColour : kTextBackground;
        }
    }
    return rows;
}();

}  // namespace

Console::Console(Host& host) : host_(host) {}

void Console::setGraphicsMode() {
    if (graphicsMode_) {
        return;
    }
    if (!host_.enterGraphicsMode()) {
        throw RuntimeFailure(FailureNumber::IllegalFunctionCall);
    }
    graphicsMode_ = true;
    screen_.fill(0);
    pendingCells_.fill(0);
    pendingRows_ = 0;
    noteScreenFilled(0);
    palette_ = standardPalette();
    paletteWritten_ = true;
    cursorRow_ = 1;
    cursorColumn_ = 1;
    frameShown_ = false;
}

void Console::clearScreen() {
    screen_.fill(0);
    pendingCells_.fill(0);  // text printed before would be cleared away
    pendingRows_ = 0;
    noteScreenFilled(0);
    cursorRow_ = 1;
    cursorColumn_ = 1;
}

void Console::failIllegalLocation() { throw RuntimeFailure(FailureNumber::IllegalFunctionCall); }

// Inline: the panel prints some twenty short lines on every generation.
inline std::uint64_t Console::storeQueuedCharacters(std::size_t cellRow, int firstColumn, std::string_view characters) {
    // Compared as they are stored, eight at a time, with the text itself
    // rather than with the copy just stored (a load across those stores
    // would wait for them).
    const auto* const text = reinterpret_cast<const unsigned char*>(characters.data());
    unsigned char* const queued = &pendingCharacters_[cellRow][static_cast<std::size_t>(firstColumn)];
    const unsigned char* const painted = &paintedCharacters_[cellRow][static_cast<std::size_t>(firstColumn)];
    const std::size_t count = characters.size();
    // The characters that differ are marked; most texts are printed over
    // themselves, and an equal word of eight marks nothing.
    std::uint64_t differ = 0;
    if (count < 8) {
        for (std::size_t i = 0; i < count; ++i) {
            queued[i] = text[i];
            differ |= std::uint64_t{text[i] != painted[i]} << i;
        }
        return ~differ << firstColumn;
    }
    const auto storeEight = [&](std::size_t i) {
        const std::uint64_t word = loadWord(text + i);
        std::memcpy(queued + i, &word, sizeof word);
        const std::uint64_t shown = loadWord(painted + i);
        if (word != shown) {
            differ |= std::uint64_t{~equalBytes(word, shown) & 0xFFu} << i;
        }
    };
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        storeEight(i);
    }
    if (i < count) {
        storeEight(count - 8);  // the last eight, over some stored already
    }
    return ~differ << firstColumn;
}

inline void Console::queueCells(int row, int column, PrintedText characters) {
    const auto cellRow = static_cast<std::size_t>(row - 1);
    const int firstColumn = column - 1;
    const int lastColumn = firstColumn + static_cast<int>(characters.size()) - 1;
    const std::uint64_t cells = bitRange(firstColumn, lastColumn);
    // Most text is printed again over itself (the panel on every pass):
    // a cell whose pixels show its new character already, and no overlay
    // line over it, is not queued, so that the frame has nothing to paint
    // or compare there.
    const std::uint64_t asPainted = storeQueuedCharacters(cellRow, firstColumn, characters) & cells &
                                    validCells_[cellRow] & ~paintedOverlaid_[cellRow];
    pendingCells_[cellRow] = (pendingCells_[cellRow] & ~asPainted) | (cells & ~asPainted);
    overlaidCells_[cellRow] &= ~cells;  // the glyphs cover the overlay line
    noteOverlayTouched(row - 1, row - 1, firstColumn, lastColumn);
    const std::uint32_t rowBit = std::uint32_t{1} << cellRow;
    pendingRows_ = pendingCells_[cellRow] != 0 ? pendingRows_ | rowBit : pendingRows_ & ~rowBit;
}

void Console::printLine(PrintedText text) {
    // The panel's lines fit the row they are printed on, above the last
    // row that scrolls: queued as one run, and the new line after them
    // cannot scroll. The rest is out of line, so that this path saves no
    // more than it uses.
    if (graphicsMode_ && !text.empty() && static_cast<int>(text.size()) <= kTextColumns + 1 - cursorColumn_ &&
        cursorRow_ < kScrollingRows) {
        queueCells(cursorRow_, cursorColumn_, text);
        cursorColumn_ = 1;
        ++cursorRow_;
        return;
    }
    printLineElsewhere(text);
}

void Console::printLineElsewhere(std::string_view text) {
    if (!graphicsMode_) {
        host_.writeText(std::string(text) + "\n");
        return;
    }
    if (static_cast<int>(text.size()) > kTextColumns + 1 - cursorColumn_ && cursorColumn_ != 1) {
        newLine();
    }
    putCharacters(text);
    newLine();
}

void Console::printNumberLine(std::int16_t n) { printLine(NumberText(n) + " "); }

void Console::printCharacters(std::string_view text) {
    if (!graphicsMode_) {
        host_.writeText(text);
        return;
    }
    putCharacters(text);
}

void Console::newLine() {
    if (!graphicsMode_) {
        host_.writeText("\n");
        return;
    }
    cursorColumn_ = 1;
    if (cursorRow_ >= kScrollingRows) {
        scrollUp();
        cursorRow_ = kScrollingRows;
    } else {
        ++cursorRow_;
    }
}

void Console::eraseCharacterBefore() {
    if (!graphicsMode_) {
        host_.writeText("\b \b");
        return;
    }
    if (cursorColumn_ > 1) {
        --cursorColumn_;
    } else if (cursorRow_ > 1) {
        --cursorRow_;
        cursorColumn_ = kTextColumns;
    } else {
        return;
    }
    queueCells(cursorRow_, cursorColumn_, " ");
}

void Console::putCharacters(std::string_view text) {
    while (!text.empty()) {
        if (cursorColumn_ > kTextColumns) {
            newLine();
        }
        const auto columnsLeft = static_cast<std::size_t>(kTextColumns + 1 - cursorColumn_);
        const std::size_t count = std::min(text.size(), columnsLeft);
        queueCells(cursorRow_, cursorColumn_, text.substr(0, count));
        cursorColumn_ += static_cast<int>(count);
        text.remove_prefix(count);
    }
}

std::uint64_t Console::sameCharacters(std::size_t cellRow, int firstWord, int lastWord) const {
    static_assert(kTextColumns % 8 == 0, "a row's characters are whole words");
    std::uint64_t same = 0;
    for (int word = firstWord; word <= lastWord; ++word) {
        const auto offset = static_cast<std::size_t>(word * 8);
        const std::uint64_t pending = loadWord(&pendingCharacters_[cellRow][offset]);
        const std::uint64_t painted = loadWord(&paintedCharacters_[cellRow][offset]);
        const std::uint64_t equal = pending == painted ? 0xFF : equalBytes(pending, painted);
        same |= equal << (word * 8);
    }
    return same;
}

void Console::paintQueuedCells(std::uint32_t rows, std::uint64_t columns) const {
    for (std::uint32_t rowsDue = pendingRows_ & rows; rowsDue != 0; rowsDue &= rowsDue - 1) {
        const int row = std::countr_zero(rowsDue);
        const auto cellRow = static_cast<std::size_t>(row);
        std::uint64_t due = pendingCells_[cellRow] & columns;
        if (due == 0) {
            continue;
        }
        pendingCells_[cellRow] &= ~due;
        if (pendingCells_[cellRow] == 0) {
            pendingRows_ &= ~(std::uint32_t{1} << row);
        }
        // A cell queued for the overlay line alone may show its character
        // and the line already.
        const std::uint64_t unchanged =
            sameCharacters(cellRow, std::countr_zero(due) / 8, (63 - std::countl_zero(due)) / 8);
        const std::uint64_t overlayAsPainted = ~(overlaidCells_[cellRow] ^ paintedOverlaid_[cellRow]);
        due &= ~(unchanged & validCells_[cellRow] & overlayAsPainted);
        if (due == 0) {
            continue;
        }
        noteLineCrossed(row * kCellSize, row * kCellSize + kCellSize - 1, std::countr_zero(due) * kCellSize,
                        (63 - std::countl_zero(due)) * kCellSize + kCellSize - 1);
        validCells_[cellRow] |= due;
        const std::uint64_t overlaid = overlaidCells_[cellRow] & due;
        paintedOverlaid_[cellRow] = (paintedOverlaid_[cellRow] & ~due) | overlaid;
        overlaidCells_[cellRow] &= ~due;
        noteCellsStored(row, due);
        for (; due != 0; due &= due - 1) {
            const int column = std::countr_zero(due);
            const unsigned char character = pendingCharacters_[cellRow][static_cast<std::size_t>(column)];
            paintedCharacters_[cellRow][static_cast<std::size_t>(column)] = character;
            paintGlyph(row, column, character);
            if ((overlaid >> column & 1) != 0) {
                paintOverlay(row);
            }
        }
    }
}

void Console::paintOverlay(int row) const {
    const int top = std::max(row * kCellSize, overlayLine_.top);
    const int bottom = std::min(row * kCellSize + kCellSize - 1, overlayLine_.bottom);
    for (int y = top; y <= bottom; ++y) {
        screen_[static_cast<std::size_t>(y * kScreenWidth + overlayLine_.x)] = overlayLine_.colour;
    }
}

void Console::paintGlyph(int row, int column, unsigned char character) const {
    // The glyph's eight row bytes in one word, row 0 lowest, so that no
    // pixel stored can be taken to change them.
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t glyphRows;
    std::memcpy(&glyphRows, glyphFor(character).data(), sizeof glyphRows);
    std::uint8_t* const cell = &screen_[static_cast<std::size_t>(row * kCellSize * kScreenWidth + column * kCellSize)];
    for (int dy = 0; dy < kCellSize; ++dy) {
        std::memcpy(cell + dy * kScreenWidth, kCellRows[glyphRows & 0xFF].data(), kCellSize);
        glyphRows >>= 8;
    }
}

void Console::scrollUp() {
    paintPendingCells();
    // Rows 1-24 move up one text row; the last of them becomes blank.
    constexpr std::size_t kRowBytes = kCellSize * kScreenWidth;
    std::memmove(screen_.data(), screen_.data() + kRowBytes, (kScrollingRows - 1) * kRowBytes);
    std::memset(screen_.data() + (kScrollingRows - 1) * kRowBytes, 0, kRowBytes);
    noteDrawn(0, kScrollingRows * kCellSize - 1, 0, kScreenWidth - 1);
}

void Console::noteDrawn(int top, int bottom, int left, int right) {
    noteLineCrossed(top, bottom, left, right);
    noteOverlayTouched(top / kCellSize, bottom / kCellSize, left / kCellSize, right / kCellSize);
    const std::uint64_t coveredCells = bitRange(left / kCellSize, right / kCellSize);
    for (int band = top / kBandHeight; band <= bottom / kBandHeight; ++band) {
        noteCellsStored(band, coveredCells);
        // No text shows there any more (what was queued was painted first).
        validCells_[static_cast<std::size_t>(band)] &= ~coveredCells;
        overlaidCells_[static_cast<std::size_t>(band)] &= ~coveredCells;
        paintedOverlaid_[static_cast<std::size_t>(band)] &= ~coveredCells;
    }
}

void Console::noteLineCrossed(int top, int bottom, int left, int right) const {
    if (top <= intactRow_.y && intactRow_.y <= bottom && left <= intactRow_.right && intactRow_.left <= right) {
        intactRow_ = HorizontalLine{};
    }
    VerticalLine& line = intactLine_;
    if (right < line.x || line.x < left || bottom < line.top || line.bottom < top) {
        return;
    }
    // What is left of the line above and below the rectangle: the longer
    // piece is kept.
    const int rowsAbove = top - line.top;
    const int rowsBelow = line.bottom - bottom;
    if (rowsAbove <= 0 && rowsBelow <= 0) {
        line = VerticalLine{};
    } else if (rowsAbove >= rowsBelow) {
        line.bottom = top - 1;
    } else {
        line.top = bottom + 1;
    }
}

void Console::noteOverlayTouched(int firstRow, int lastRow, int firstColumn, int lastColumn) const {
    const int column = overlayLine_.x / kCellSize;
    if (overlayLine_.x >= 0 && firstColumn <= column && column <= lastColumn) {
        overlayRowsTouched_ |= static_cast<std::uint32_t>(bitRange(firstRow, lastRow));
    }
}

void Console::noteScreenFilled(std::uint8_t colour) {
    intactLine_ = VerticalLine{};
    intactRow_ = HorizontalLine{};
    drawnCells_.fill(kAllColumns);
    drawnBands_ = FrameChange::kAllBands;
    validCells_.fill(0);
    overlaidCells_.fill(0);
    paintedOverlaid_.fill(0);
    overlayLine_ = VerticalLine{};
    fillColour_ = colour;
    cellsOffFill_.fill(0);
}

ScreenMemory& Console::screenMemory(const ScreenArea& area) {
    if (!area.empty()) {
        assert(area.top >= 0 && area.bottom < kScreenHeight && area.left >= 0 && area.right < kScreenWidth);
        // The text queued there goes under what is written.
        paintPendingCells(area.top / kCellSize, area.bottom / kCellSize,
                          bitRange(area.left / kCellSize, area.right / kCellSize));
        noteDrawn(area.top, area.bottom, area.left, area.right);
    }
    return screen_;
}

void Console::fillScreen(std::uint8_t colour) {
    if (colour != fillColour_) {
        std::memset(screen_.data(), colour, kScreenBytes);
        noteScreenFilled(colour);
        return;
    }
    // Elsewhere the screen holds the colour already: stored into, compared
    // and shown again are only the cells drawn on since. Bands drawn on
    // all over go in one block store each run of them; other cells with a
    // store of 8 bytes a pixel row, quicker for a cell or a few than a
    // block store's start-up on each of their rows.
    static_assert(kCellSize == sizeof(std::uint64_t));
    const std::uint64_t pixels = 0x0101010101010101ULL * colour;
    int wholeBandsFrom = -1;  // the first of a run of bands drawn on all over
    for (int band = 0; band <= kBandCount; ++band) {
        const std::uint64_t cells = band < kBandCount ? cellsOffFill_[static_cast<std::size_t>(band)] : 0;
        if (cells == kAllColumns) {
            wholeBandsFrom = wholeBandsFrom < 0 ? band : wholeBandsFrom;
            continue;
        }
        if (wholeBandsFrom >= 0) {
            std::memset(&screen_[static_cast<std::size_t>(wholeBandsFrom * kBandBytes)], colour,
                        static_cast<std::size_t>((band - wholeBandsFrom) * kBandBytes));
            noteDrawn(wholeBandsFrom * kBandHeight, band * kBandHeight - 1, 0, kScreenWidth - 1);
            wholeBandsFrom = -1;
        }
        for (std::uint64_t rest = cells; rest != 0;) {
            const int first = std::countr_zero(rest);
            const int count = std::countr_one(rest >> first);
            const int top = band * kBandHeight;
            for (int cell = first; cell < first + count; ++cell) {
                std::uint8_t* const cellStart = &screen_[static_cast<std::size_t>(top * kScreenWidth + cell * kCellSize)];
                for (int y = 0; y < kBandHeight; ++y) {
                    std::memcpy(cellStart + y * kScreenWidth, &pixels, sizeof pixels);
                }
            }
            noteDrawn(top, top + kBandHeight - 1, first * kCellSize, (first + count) * kCellSize - 1);
            rest &= ~bitRange(first, first + count - 1);
        }
    }
    // noteDrawn counted the cells stored into as off the fill colour; they
    // hold it now, like every other pixel.
    cellsOffFill_.fill(0);
}

void Console::drawSlantedLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                              std::int16_t colour) {
    paintPendingCells();  // the line goes over the text printed before it
    const std::uint8_t index = lowByte(colour);
    int x = x1;
    int y = y1;
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    while (true) {
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
            std::uint8_t& pixel = screen_[static_cast<std::size_t>(y * kScreenWidth + x)];
            if (pixel != index) {
                pixel = index;
                noteDrawn(y, y, x, x);
            }
        }
        if (x == x2 && y == y2) {
            break;
        }
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

bool Console::storeRow(int y, int left, int right, std::uint8_t fill) {
    std::uint8_t* const row = &screen_[static_cast<std::size_t>(y * kScreenWidth + left)];
    const auto width = static_cast<std::size_t>(right - left + 1);
    // One or two pixels (a graph segment, a short line down) are compared
    // and stored in place, without the calls of a block compare and store.
    if (width <= 2) {
        if (row[0] == fill && row[width - 1] == fill) {
            return false;
        }
        row[0] = fill;
        row[width - 1] = fill;
        return true;
    }
    if (alreadyFilled(row, width, fill)) {
        return false;
    }
    std::memset(row, fill, width);
    return true;
}

// The graph redraws its axes and segments over themselves on every
// generation: rows already of this colour are left alone, so they neither
// count as drawn nor spoil the text cells they cross.
inline void Console::drawRow(int y, int left, int right, std::uint8_t fill) {
    if (y == intactRow_.y && intactRow_.left <= left && right <= intactRow_.right && fill == intactRow_.colour) {
        return;  // the horizontal axis again
    }
    const bool onIntactLine = left == right && intactLine_.x == left && intactLine_.colour == fill &&
                              intactLine_.top <= y && y <= intactLine_.bottom;
    if (!onIntactLine && storeRow(y, left, right, fill)) {
        noteDrawn(y, y, left, right);
    }
    if (left == right) {
        intactLine_ = VerticalLine{left, y, y, fill};
    }
    if (intactRow_.y < 0 || right - left > intactRow_.right - intactRow_.left) {
        intactRow_ = HorizontalLine{y, left, right, fill};
    }
}

void Console::drawFilledBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            std::int16_t colour) {
    const int left = std::max<int>(std::min(x1, x2), 0);
    const int right = std::min<int>(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max<int>(std::min(y1, y2), 0);
    const int bottom = std::min<int>(std::max(y1, y2), kScreenHeight - 1);
    if (left > right || top > bottom) {
        return;
    }
    if (left == right && bottom - top >= kCellSize) {
        drawVerticalLine(left, top, bottom, lowByte(colour));  // the graph's axis
        return;
    }
    // The box goes over the text printed before it.
    paintPendingCells(top / kCellSize, bottom / kCellSize, bitRange(left / kCellSize, right / kCellSize));
    const bool wholeRows = left == 0 && right == kScreenWidth - 1;
    if (top == bottom && !wholeRows) {
        drawRow(top, left, right, lowByte(colour));  // the graph's segments and horizontal axis
        return;
    }
    drawTallBox(top, bottom, left, right, lowByte(colour));
}

void Console::drawTallBox(int top, int bottom, int left, int right, std::uint8_t fill) {
    if (left == 0 && right == kScreenWidth - 1) {
        if (top == 0 && bottom == kScreenHeight - 1) {
            fillScreen(fill);
            return;
        }
        // Whole rows lie end to end in screen memory: one fill.
        std::memset(&screen_[static_cast<std::size_t>(top * kScreenWidth)], fill,
                    static_cast<std::size_t>((bottom - top + 1) * kScreenWidth));
        noteDrawn(top, bottom, left, right);
        return;
    }
    // The rows of a vertical line known to be of its colour already are
    // not looked at (none when knownFrom is -1).
    int knownFrom = -1;
    int knownTo = -1;
    if (left == right && intactLine_.x == left && intactLine_.colour == fill &&
        std::max(top, intactLine_.top) <= std::min(bottom, intactLine_.bottom)) {
        knownFrom = std::max(top, intactLine_.top);
        knownTo = std::min(bottom, intactLine_.bottom);
    }
    int firstChanged = -1;
    int lastChanged = -1;
    for (int y = top; y <= bottom; ++y) {
        if (y == knownFrom) {
            y = knownTo;
            continue;
        }
        if (!storeRow(y, left, right, fill)) {
            continue;
        }
        if (firstChanged < 0) {
            firstChanged = y;
        }
        lastChanged = y;
    }
    if (firstChanged >= 0) {
        noteDrawn(firstChanged, lastChanged, left, right);
    }
    if (left == right) {
        intactLine_ = VerticalLine{left, top, bottom, fill};
    }
}

void Console::drawVerticalLine(int x, int top, int bottom, std::uint8_t fill) {
    const VerticalLine line{x, top, bottom, fill};
    // The same line again needs looking at only where its column was
    // touched since; a new one everywhere.
    std::uint32_t rows = static_cast<std::uint32_t>(bitRange(top / kCellSize, bottom / kCellSize));
    if (overlayLine_ == line) {
        rows &= overlayRowsTouched_;
    } else {
        // Another line takes the overlay's place: the cells queued with the
        // old one are painted with it, and those that show it hold other
        // pixels than their glyph from now on.
        if (overlayLine_.x >= 0) {
            paintPendingCells();
            for (std::size_t row = 0; row < kTextRows; ++row) {
                validCells_[row] &= ~paintedOverlaid_[row];
            }
            paintedOverlaid_.fill(0);
        }
        overlayLine_ = line;
    }
    // The rows known to be of the line's colour already are not looked at
    // (none when knownFrom is -1).
    int knownFrom = -1;
    int knownTo = -1;
    if (intactLine_.x == x && intactLine_.colour == fill) {
        knownFrom = std::max(top, intactLine_.top);
        knownTo = std::min(bottom, intactLine_.bottom);
    }
    const int column = x / kCellSize;
    const std::uint64_t cell = std::uint64_t{1} << column;
    for (; rows != 0; rows &= rows - 1) {
        const int band = std::countr_zero(rows);
        const auto row = static_cast<std::size_t>(band);
        if (((pendingCells_[row] | validCells_[row]) & cell) != 0) {
            // A text cell: the line goes over its glyph when it is painted.
            if ((pendingCells_[row] & cell) == 0) {
                pendingCharacters_[row][static_cast<std::size_t>(column)] =
                    paintedCharacters_[row][static_cast<std::size_t>(column)];
                pendingCells_[row] |= cell;
                pendingRows_ |= std::uint32_t{1} << band;
            }
            overlaidCells_[row] |= cell;
            continue;
        }
        const int from = std::max(top, band * kBandHeight);
        const int to = std::min(bottom, band * kBandHeight + kBandHeight - 1);
        int firstChanged = -1;
        int lastChanged = -1;
        for (int y = from; y <= to; ++y) {
            if (y >= knownFrom && y <= knownTo) {
                y = std::min(knownTo, to);
                continue;
            }
            std::uint8_t& pixel = screen_[static_cast<std::size_t>(y * kScreenWidth + x)];
            if (pixel == fill) {
                continue;
            }
            pixel = fill;
            if (firstChanged < 0) {
                firstChanged = y;
            }
            lastChanged = y;
        }
        if (firstChanged >= 0) {
            noteDrawn(firstChanged, lastChanged, x, x);
        }
    }
    overlayRowsTouched_ = 0;
    intactLine_ = line;
}

std::uint32_t Console::updateShownScreen() {
    // The key poll repaints the same text on every pass: what was drawn is
    // compared, so drawing that leaves the pixels as shown is no change.
    // A cell's pixel row is one word.
    static_assert(kCellSize == sizeof(std::uint64_t));
    std::uint32_t changed = 0;
    for (std::uint32_t bands = drawnBands_; bands != 0; bands &= bands - 1) {
        const int band = std::countr_zero(bands);
        std::uint64_t& drawnCells = drawnCells_[static_cast<std::size_t>(band)];
        std::uint64_t difference = 0;
        for (std::uint64_t drawn = drawnCells; drawn != 0; drawn &= drawn - 1) {
            const auto cellStart = static_cast<std::size_t>(band * kBandBytes + std::countr_zero(drawn) * kCellSize);
            for (std::size_t offset = cellStart; offset < cellStart + kBandBytes; offset += kScreenWidth) {
                const std::uint64_t now = loadWord(&screen_[offset]);
                difference |= now ^ loadWord(&shownScreen_[offset]);
                std::memcpy(&shownScreen_[offset], &now, sizeof now);
            }
        }
        if (difference != 0) {
            changed |= std::uint32_t{1} << band;
        }
        drawnCells = 0;
    }
    drawnBands_ = 0;
    return changed;
}

void Console::presentIfChanged() {
    if (!graphicsMode_) {
        return;
    }
    paintPendingCells();
    const std::uint32_t changedBands = updateShownScreen();
    const bool paletteChanged = paletteWritten_ && shownPalette_ != palette_;
    paletteWritten_ = false;
    if (frameShown_ && changedBands == 0 && !paletteChanged) {
        return;
    }
    FrameChange change{changedBands, paletteChanged};
    if (!frameShown_) {
        change = FrameChange{};  // the first frame of graphics mode: everything is new
    }
    if (change.palette) {
        shownPalette_ = palette_;
    }
    // The copy, not the screen: it stays as shown while the program draws
    // on (Host::showFrame).
    host_.showFrame(shownScreen_, shownPalette_, change);
    frameShown_ = true;
}

namespace {

// The status of an end that the host, not the program, asked for.
int exitStatusForStop(const InputEvent& event) {
    return event.kind == InputKind::Signal ? exitStatusForSignal(event.signal) : kExitUsage;
}

}  // namespace

void Console::noteWait(WaitKind kind) {
    if (kind != waitKind_) {
        waitKind_ = kind;
        host_.noteWait(kind);
    }
}

InputEvent Console::pollInput(WaitKind waitKind) {
    presentIfChanged();
    noteWait(waitKind);
    InputEvent event = host_.pollInput();
    switch (event.kind) {
        case InputKind::EndOfInput: endProgram(kExitScriptEnded);
        case InputKind::Quit: endProgram(kExitNormal);
        case InputKind::Signal:
        case InputKind::DisplayLost: endProgram(exitStatusForStop(event));
        default: return event;
    }
}

std::string Console::pollKey(WaitKind waitKind) {
    InputEvent event = pollInput(waitKind);
    return event.kind == InputKind::Key ? event.text.str() : std::string();
}

void Console::waitForFailureKey() {
    presentIfChanged();  // the message is on screen during the pause
    noteWait(WaitKind::Other);
    host_.pauseBeforeFailureWait();
    host_.discardTypedAhead();
    while (true) {
        presentIfChanged();
        const InputEvent event = host_.pollInput();
        if (event.kind == InputKind::Key || event.kind == InputKind::EndOfInput ||
            event.kind == InputKind::Quit) {
            return;
        }
        if (event.kind == InputKind::Signal || event.kind == InputKind::DisplayLost) {
            endProgram(exitStatusForStop(event));
        }
    }
}

void Console::endProgram(int exitStatus) {
    if (graphicsMode_) {
        presentIfChanged();
        host_.leaveGraphicsMode();
        graphicsMode_ = false;
    }
    throw ProgramEnd{exitStatus};
}

}  // namespace foodweb
