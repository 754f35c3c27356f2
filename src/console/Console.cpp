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

void plot(ScreenMemory& screen, int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        screen[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
    }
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
    palette_ = standardPalette();
    cursorRow_ = 1;
    cursorColumn_ = 1;
    frameShown_ = false;
}

void Console::clearScreen() {
    screen_.fill(0);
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
        plot(screen_, x, y, index);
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
        return;
    }
    for (int y = top; y <= bottom; ++y) {
        std::memset(&screen_[static_cast<std::size_t>(y * kScreenWidth + left)], lowByte(colour),
                    static_cast<std::size_t>(right - left + 1));
    }
}

std::uint32_t Console::updateShownScreen() {
    // Most frames change only a few bands.
    std::uint32_t changed = 0;
    for (int band = 0; band < kBandCount; ++band) {
        const std::size_t start = static_cast<std::size_t>(band) * kBandBytes;
        if (std::memcmp(&shownScreen_[start], &screen_[start], kBandBytes) != 0) {
            std::memcpy(&shownScreen_[start], &screen_[start], kBandBytes);
            changed |= std::uint32_t{1} << band;
        }
    }
    return changed;
}

void Console::presentIfChanged() {
    if (!graphicsMode_) {
        return;
    }
    const std::uint32_t changedBands = updateShownScreen();
    const bool paletteChanged = shownPalette_ != palette_;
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
    InputEvent event = host_.pollInput(PollWait::MayWait);
    switch (event.kind) {
        case InputKind::EndOfInput: endProgram(kExitScriptEnded);
        case InputKind::Quit: endProgram(kExitNormal);
        case InputKind::Signal:
        case InputKind::DisplayLost: endProgram(exitStatusForStop(event));
        case InputKind::HostCommand: return {};  // a host key no layer took: not the program's
        default: return event;
    }
}

std::string Console::pollKey(WaitKind waitKind) {
    InputEvent event = pollInput(waitKind);
    return event.kind == InputKind::Key ? std::move(event.text) : std::string();
}

void Console::waitForFailureKey() {
    presentIfChanged();  // the message is on screen during the pause
    noteWait(WaitKind::Other);
    host_.pauseBeforeFailureWait();
    host_.discardTypedAhead();
    while (true) {
        presentIfChanged();
        const InputEvent event = host_.pollInput(PollWait::MayWait);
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
