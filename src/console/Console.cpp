#include "console/Console.h"

#include <algorithm>
#include <array>
#include <bit>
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

// Whether the n pixels from p are all of this colour already.
bool alreadyFilled(const std::uint8_t* p, std::size_t n, std::uint8_t colour) {
    return p[0] == colour && (n == 1 || std::memcmp(p, p + 1, n - 1) == 0);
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
    noteWholeScreenDrawn();
    palette_ = standardPalette();
    paletteWritten_ = true;
    cursorRow_ = 1;
    cursorColumn_ = 1;
    frameShown_ = false;
}

void Console::clearScreen() {
    screen_.fill(0);
    noteWholeScreenDrawn();
    cursorRow_ = 1;
    cursorColumn_ = 1;
}

void Console::locate(std::int16_t row, std::int16_t column) {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) {
        throw RuntimeFailure(FailureNumber::IllegalFunctionCall);
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Console::printLine(std::string_view text) {
    if (!graphicsMode_) {
        host_.writeText(std::string(text) + "\n");
        return;
    }
    const int columnsLeft = kTextColumns + 1 - cursorColumn_;
    if (static_cast<int>(text.size()) > columnsLeft && cursorColumn_ != 1) {
        newLine();
    }
    for (const char character : text) {
        putCharacter(character);
    }
    newLine();
}

void Console::printNumberLine(std::int16_t n) { printLine(NumberText(n) + " "); }

void Console::printCharacters(std::string_view text) {
    if (!graphicsMode_) {
        host_.writeText(text);
        return;
    }
    for (const char character : text) {
        putCharacter(character);
    }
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
    paintCell(cursorRow_, cursorColumn_, ' ');
}

void Console::putCharacter(char character) {
    if (cursorColumn_ > kTextColumns) {
        newLine();
    }
    paintCell(cursorRow_, cursorColumn_, static_cast<unsigned char>(character));
    ++cursorColumn_;
}

void Console::paintCell(int row, int column, unsigned char character) {
    const std::uint64_t cellBit = std::uint64_t{1} << (column - 1);
    std::uint64_t& validCells = validCells_[static_cast<std::size_t>(row - 1)];
    unsigned char& shownCharacter = cellCharacters_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    if ((validCells & cellBit) != 0 && shownCharacter == character) {
        return;  // the cell shows this glyph already
    }
    validCells |= cellBit;
    shownCharacter = character;
    noteBandDrawn(row - 1, (column - 1) * kCellSize, column * kCellSize - 1);

    // The glyph's eight row bytes in one word, row 0 lowest, so that no
    // pixel stored can be taken to change them.
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t glyphRows;
    std::memcpy(&glyphRows, glyphFor(character).data(), sizeof glyphRows);
    std::uint8_t* const cell =
        &screen_[static_cast<std::size_t>((row - 1) * kCellSize * kScreenWidth + (column - 1) * kCellSize)];
    for (int dy = 0; dy < kCellSize; ++dy) {
        std::memcpy(cell + dy * kScreenWidth, kCellRows[glyphRows & 0xFF].data(), kCellSize);
        glyphRows >>= 8;
    }
}

void Console::scrollUp() {
    // Rows 1-24 move up one text row; the last of them becomes blank.
    constexpr std::size_t kRowBytes = kCellSize * kScreenWidth;
    std::memmove(screen_.data(), screen_.data() + kRowBytes, (kScrollingRows - 1) * kRowBytes);
    std::memset(screen_.data() + (kScrollingRows - 1) * kRowBytes, 0, kRowBytes);
    noteDrawn(0, kScrollingRows * kCellSize - 1, 0, kScreenWidth - 1);
}

void Console::noteBandDrawn(int band, int left, int right) {
    DrawnSpan& span = drawnSpans_[static_cast<std::size_t>(band)];
    span.left = std::min(span.left, left);
    span.right = std::max(span.right, right);
    drawnBands_ |= std::uint32_t{1} << band;
}

void Console::noteDrawn(int top, int bottom, int left, int right) {
    const int firstColumn = left / kCellSize;
    const int lastColumn = right / kCellSize;
    const std::uint64_t coveredCells = ((std::uint64_t{2} << lastColumn) - 1) & ~((std::uint64_t{1} << firstColumn) - 1);
    for (int band = top / kBandHeight; band <= bottom / kBandHeight; ++band) {
        noteBandDrawn(band, left, right);
        validCells_[static_cast<std::size_t>(band)] &= ~coveredCells;
    }
}

void Console::noteWholeScreenDrawn() {
    drawnSpans_.fill(DrawnSpan{0, kScreenWidth - 1});
    drawnBands_ = FrameChange::kAllBands;
    validCells_.fill(0);
}

void Console::drawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
    // The graph's axes and segments are all horizontal or vertical: those
    // are a clipped box one pixel wide, filled a row at a time.
    if (x1 == x2 || y1 == y2) {
        drawFilledBox(x1, y1, x2, y2, colour);
        return;
    }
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

void Console::drawFilledBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            std::int16_t colour) {
    const int left = std::max<int>(std::min(x1, x2), 0);
    const int right = std::min<int>(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max<int>(std::min(y1, y2), 0);
    const int bottom = std::min<int>(std::max(y1, y2), kScreenHeight - 1);
    if (left > right || top > bottom) {
        return;
    }
    if (left == 0 && right == kScreenWidth - 1) {
        // Whole rows lie end to end in screen memory: one fill (the loader
        // fills the whole screen with the background before every picture).
        std::memset(&screen_[static_cast<std::size_t>(top * kScreenWidth)], lowByte(colour),
                    static_cast<std::size_t>((bottom - top + 1) * kScreenWidth));
        noteDrawn(top, bottom, left, right);
        return;
    }
    // The graph redraws its axes and segments over themselves on every
    // generation: rows already of this colour are left alone, so they
    // neither count as drawn nor spoil the text cells they cross.
    const auto width = static_cast<std::size_t>(right - left + 1);
    int firstChanged = kScreenHeight;
    int lastChanged = -1;
    for (int y = top; y <= bottom; ++y) {
        std::uint8_t* const row = &screen_[static_cast<std::size_t>(y * kScreenWidth + left)];
        if (!alreadyFilled(row, width, lowByte(colour))) {
            std::memset(row, lowByte(colour), width);
            firstChanged = std::min(firstChanged, y);
            lastChanged = y;
        }
    }
    if (lastChanged >= 0) {
        noteDrawn(firstChanged, lastChanged, left, right);
    }
}

std::uint32_t Console::updateShownScreen() {
    // The key poll repaints the same text on every pass: what was drawn is
    // compared, so drawing that leaves the pixels as shown is no change.
    std::uint32_t changed = 0;
    for (std::uint32_t bands = drawnBands_; bands != 0; bands &= bands - 1) {
        const int band = std::countr_zero(bands);
        DrawnSpan& span = drawnSpans_[static_cast<std::size_t>(band)];
        const auto width = static_cast<std::size_t>(span.right - span.left + 1);
        for (int y = band * kBandHeight; y < (band + 1) * kBandHeight; ++y) {
            const auto start = static_cast<std::size_t>(y * kScreenWidth + span.left);
            if (std::memcmp(&shownScreen_[start], &screen_[start], width) != 0) {
                std::memcpy(&shownScreen_[start], &screen_[start], width);
                changed |= std::uint32_t{1} << band;
            }
        }
        span = DrawnSpan{};
    }
    drawnBands_ = 0;
    return changed;
}

void Console::presentIfChanged() {
    if (!graphicsMode_) {
        return;
    }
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
    host_.showFrame(screen_, palette_, change);
    shownPalette_ = palette_;
    frameShown_ = true;
}

InputEvent Console::pollInput() {
    presentIfChanged();
    InputEvent event = host_.pollInput(PollWait::MayWait);
    switch (event.kind) {
        case InputKind::EndOfInput: endProgram(kExitScriptEnded);
        case InputKind::Quit: endProgram(kExitNormal);
        case InputKind::HostCommand: return {};  // a host key no layer took: not the program's
        default: return event;
    }
}

std::string Console::pollKey() {
    InputEvent event = pollInput();
    return event.kind == InputKind::Key ? std::move(event.text) : std::string();
}

void Console::waitForFailureKey() {
    presentIfChanged();  // the message is on screen during the pause
    host_.pauseBeforeFailureWait();
    host_.discardTypedAhead();
    while (true) {
        presentIfChanged();
        const InputEvent event = host_.pollInput(PollWait::MayWait);
        if (event.kind == InputKind::Key || event.kind == InputKind::EndOfInput ||
            event.kind == InputKind::Quit) {
            return;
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
