// The Console: the program's only way to the display, the keyboard and the
// process end.
//
// It owns the screen memory (one palette index per pixel), the palette, the
// 40x25 grid of 8x8 text cells with its cursor, and the display mode. Before
// the first `setGraphicsMode` it is in the text mode found at start, where
// printed text goes to the host's text output. Rows and columns are counted
// from 1.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/Host.h"
#include "host/Screen.h"

namespace foodweb {

inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 40;
inline constexpr std::uint8_t kTextColour = 15;
inline constexpr std::uint8_t kTextBackground = 0;

// The palette registers' port numbers.
inline constexpr std::uint16_t kPaletteReadIndexPort = 0x3C7;
inline constexpr std::uint16_t kPaletteWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kPaletteDataPort = 0x3C9;

// A rectangle of screen pixels: rows top to bottom and columns left to
// right, both ends included, inside the screen. Empty when top > bottom or
// left > right. The whole screen unless told otherwise.
// Bits first..last of a word: text columns (from 0) of a row, or rows.
constexpr std::uint64_t bitRange(int first, int last) {
    return ((std::uint64_t{2} << last) - 1) & ~((std::uint64_t{1} << first) - 1);
}

// How the printing calls that run some twenty times a generation (the
// panel's lines) take their text: a view by value natively, where it
// travels in two registers, and by reference on the page, whose compiled
// code builds a view passed by value in memory and copies it again for
// the call, a copy that stalls on the stores just made.
#ifdef __EMSCRIPTEN__
using PrintedText = const std::string_view&;
#else
using PrintedText = std::string_view;
#endif

struct ScreenArea {
    int top = 0;
    int bottom = kScreenHeight - 1;
    int left = 0;
    int right = kScreenWidth - 1;

    bool empty() const { return top > bottom || left > right; }
};

class Console {
public:
    explicit Console(Host& host);

    // Writable screen memory, as the image loader uses it, for writes
    // inside `area` only. Those pixels count as drawn, so what is written
    // there through the reference before the next frame is shown (the next
    // poll) is compared and shown with it; writes after that, or outside
    // the area, go unseen.
    ScreenMemory& screenMemory(const ScreenArea& area);
    ScreenMemory& screenMemory() { return screenMemory(ScreenArea{}); }
    const ScreenMemory& screenMemory() const {
        paintPendingCells();
        return screen_;
    }
    const Palette& palette() const { return palette_; }
    bool inGraphicsMode() const { return graphicsMode_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }

    // Switches to the 320x200 256-colour screen: all pixels 0, the standard
    // default palette, cursor at 1,1. Does nothing when already there.
    // Raises "Illegal function call" when the host has no such screen.
    void setGraphicsMode();

    // All pixels 0 and the cursor at 1,1; the palette is kept.
    void clearScreen();

    // Moves the cursor; row 1-25, column 1-40, else "Illegal function call".
    // Inline: the panel moves it some twenty times a generation.
    void locate(std::int16_t row, std::int16_t column) {
        if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) {
            failIllegalLocation();
        }
        cursorRow_ = row;
        cursorColumn_ = column;
    }

    // Prints a text and a new line. A text longer than the columns left on
    // the row starts on a new row unless the cursor is in column 1.
    void printLine(PrintedText text);

    // NumberText of n and one blank, printed as by printLine.
    void printNumberLine(std::int16_t n);

    // Prints characters at the cursor without any new line before or after
    // (prompts and typed characters); a character due after column 40 goes
    // to column 1 of the next row.
    void printCharacters(std::string_view text);

    // Cursor to column 1 of the next row; from row 24 or 25 rows 1-24
    // scroll up one text row and the cursor stays on row 24.
    void newLine();

    // Blanks the cell left of the cursor and moves the cursor onto it,
    // stepping back to the end of the previous row from column 1.
    void eraseCharacterBefore();

    // Solid horizontal or vertical lines and filled boxes, both end points
    // included, clipped to the screen, in colour modulo 256. A box over the
    // whole screen stores only into the cells drawn on since the screen was
    // last all of one colour, when it is that colour (the loader fills the
    // whole screen with the background before every picture).
    // The graph's axes and segments are all horizontal or vertical: those
    // are a clipped box one pixel wide, filled a row at a time (inline: the
    // graph draws six on every generation).
    void drawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
        if (x1 == x2 || y1 == y2) {
            drawFilledBox(x1, y1, x2, y2, colour);
        } else {
            drawSlantedLine(x1, y1, x2, y2, colour);
        }
    }
    void drawFilledBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);

    // The palette registers: 0x3C8 sets the write index, three writes to
    // 0x3C9 set red, green, blue (low 6 bits) of that entry and move the
    // index on; 0x3C7 (read index) changes nothing visible. Inline: the
    // loader sets a whole palette through it, 768 writes per picture.
    void writePalettePort(std::uint16_t port, std::uint8_t value) {
        paletteWritten_ = true;
        if (port == kPaletteWriteIndexPort) {
            paletteWriteIndex_ = value;
            paletteComponent_ = 0;
        } else if (port == kPaletteDataPort) {
            Rgb6& entry = palette_[static_cast<std::size_t>(paletteWriteIndex_)];
            const auto component = static_cast<std::uint8_t>(value & 0x3F);
            if (paletteComponent_ == 0) {
                entry.red = component;
            } else if (paletteComponent_ == 1) {
                entry.green = component;
            } else {
                entry.blue = component;
            }
            if (++paletteComponent_ == 3) {
                paletteComponent_ = 0;
                paletteWriteIndex_ = (paletteWriteIndex_ + 1) & 0xFF;
            }
        }
    }

    // The data register written with each of `values` in turn, exactly as
    // that many writePalettePort(kPaletteDataPort, value) calls, the write
    // index and component left where they would leave them: a whole
    // palette in one call.
    void writePaletteData(std::span<const std::uint8_t> values) {
        std::size_t next = 0;
        while (next < values.size() && paletteComponent_ != 0) {
            writePalettePort(kPaletteDataPort, values[next++]);
        }
        // Whole entries go in as runs of components up to entry 255, where
        // the index wraps, with the index kept in a local variable, so that
        // the masking runs over many components at a time.
        static_assert(sizeof(Rgb6) == 3 && sizeof(Palette) == 3 * 256, "the palette is its components end to end");
        int index = paletteWriteIndex_;
        for (std::size_t entries = (values.size() - next) / 3; entries > 0;) {
            const std::size_t run = std::min<std::size_t>(entries, static_cast<std::size_t>(256 - index));
            unsigned char* const to = reinterpret_cast<unsigned char*>(palette_.data()) + 3 * index;
            const std::uint8_t* const from = values.data() + next;
            for (std::size_t component = 0; component < 3 * run; ++component) {
                to[component] = from[component] & 0x3F;
            }
            paletteWritten_ = true;
            next += 3 * run;
            entries -= run;
            index = static_cast<int>((static_cast<std::size_t>(index) + run) & 0xFF);
        }
        paletteWriteIndex_ = index;
        while (next < values.size()) {
            writePalettePort(kPaletteDataPort, values[next++]);
        }
    }

    // Shows the current frame if it changed, then returns the key waiting:
    // "" when none, one character, or "\0" + scan code. Never waits long.
    // Ctrl-Break is swallowed. `waitKind` tells the host what the poll
    // waits for (Host::noteWait).
    std::string pollKey(WaitKind waitKind = WaitKind::Other);

    // As pollKey, but also reports Ctrl-Break (for line input).
    InputEvent pollInput(WaitKind waitKind = WaitKind::Other);

    // The failure end's wait for one key: typed-ahead keys are dropped
    // first, and the end of a key script counts as the key.
    void waitForFailureKey();

    // A copy of a failure report for standard error.
    void writeDiagnostic(std::string_view text) { host_.writeDiagnostic(text); }

    // Closes the session normally or with the given status: gives the
    // display back in the mode found at start and unwinds to main.
    [[noreturn]] void endProgram(int exitStatus = 0);

    // Shows the current frame now if it changed since the last one shown.
    void presentIfChanged();

private:
    [[noreturn]] static void failIllegalLocation();
    // printLine in text mode, or of a text that does not fit the row or may
    // scroll.
    [[gnu::noinline]] void printLineElsewhere(std::string_view text);
    // Text from the cursor on, a character due after column 40 going to
    // column 1 of the next row.
    void putCharacters(std::string_view text);
    // One row of a box, clipped, not the whole width: the graph's segments
    // and horizontal axis.
    void drawRow(int y, int left, int right, std::uint8_t fill);
    // A box of whole rows, or of more than one row, clipped; out of line,
    // so that the graph's segments pay nothing for it.
    [[gnu::noinline]] void drawTallBox(int top, int bottom, int left, int right, std::uint8_t fill);
    // Stores one row of pixels where any differs from `fill`; whether it did.
    bool storeRow(int y, int left, int right, std::uint8_t fill);
    // A line neither horizontal nor vertical, a pixel at a time.
    void drawSlantedLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);
    // Enters characters into the cells of one row from this column on, to
    // be painted when the pixels are next needed; a cell whose pixels show
    // its character already, without the overlay line, is not queued.
    void queueCells(int row, int column, PrintedText characters);
    // Stores characters into the queued ones of a row from firstColumn on
    // and returns a mask of columns (bit 0 for column 1): of the columns
    // stored, those whose painted character is the one stored are set; the
    // bits of other columns mean nothing.
    std::uint64_t storeQueuedCharacters(std::size_t cellRow, int firstColumn, std::string_view characters);
    // Bits of the columns (from 0) of words firstWord..lastWord of a row
    // (eight columns each) whose queued character is the one painted.
    std::uint64_t sameCharacters(std::size_t cellRow, int firstWord, int lastWord) const;
    // Paints the queued cells of text rows firstRow..lastRow (from 0) in the
    // columns whose bits are set (bit 0 for column 1); a cell that already
    // shows its character is left alone. Inline, so that the drawing calls
    // with nothing queued under them (the graph's, on every generation)
    // make no call.
    void paintPendingCells(int firstRow, int lastRow, std::uint64_t columns) const {
        const auto rows = static_cast<std::uint32_t>(bitRange(firstRow, lastRow));
        if ((pendingRows_ & rows) != 0) {
            paintQueuedCells(rows, columns);
        }
    }
    void paintPendingCells() const {
        if (pendingRows_ != 0) {
            paintQueuedCells(~std::uint32_t{0}, ~std::uint64_t{0});
        }
    }
    void paintQueuedCells(std::uint32_t rows, std::uint64_t columns) const;
    void paintGlyph(int row, int column, unsigned char character) const;
    void scrollUp();
    // The whole screen filled with one colour: only the cells drawn on since
    // it was last all of that colour are stored into.
    void fillScreen(std::uint8_t colour);
    // Records cells of one band whose pixels were stored into: to be
    // compared at the next frame, and no longer known to hold the fill
    // colour.
    void noteCellsStored(int band, std::uint64_t cells) const {
        drawnCells_[static_cast<std::size_t>(band)] |= cells;
        drawnBands_ |= std::uint32_t{1} << band;
        cellsOffFill_[static_cast<std::size_t>(band)] |= cells;
    }
    // Records a rectangle of pixels written by anything but a text cell's
    // glyph: the cells it covers as drawn and as no longer holding the
    // glyph printed there.
    void noteDrawn(int top, int bottom, int left, int right);
    // Records the whole screen stored into with one colour.
    void noteScreenFilled(std::uint8_t colour);
    // Shortens the intact vertical line to what this rectangle of pixels
    // leaves of it, and forgets the intact horizontal line if it crosses it.
    void noteLineCrossed(int top, int bottom, int left, int right) const;
    // A one-pixel-wide vertical line: over text cells as the overlay line
    // (overlaidCells_), elsewhere into the pixels where they differ.
    void drawVerticalLine(int x, int top, int bottom, std::uint8_t fill);
    // Stores the overlay line's pixels in its cell of this text row, over
    // the glyph.
    void paintOverlay(int row) const;
    // Brings shownScreen_ up to the screen, comparing only what was drawn
    // since; returns the bands that differed.
    std::uint32_t updateShownScreen();
    void noteWait(WaitKind kind);

    Host& host_;
    // Printed text is entered into the cells at once and painted into the
    // screen when its pixels are next looked at, shown or drawn over: text
    // printed over the same text between two frames (the simulation screen
    // blanks its population rows and prints them again on every pass)
    // paints nothing. Looking at the screen paints what is due, hence the
    // mutable pixels and bookkeeping.
    mutable ScreenMemory screen_{};
    Palette palette_{};
    bool graphicsMode_ = false;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int paletteWriteIndex_ = 0;
    int paletteComponent_ = 0;
    // The last frame handed to the host, to tell whether a new one is due,
    // and what the host reads it from. Outside the drawn cells the screen
    // equals it, so only those are compared; the palette only after a
    // palette write.
    ScreenMemory shownScreen_{};
    Palette shownPalette_{};
    bool frameShown_ = false;
    WaitKind waitKind_ = WaitKind::Other;  // the last kind the host was told of
    bool paletteWritten_ = false;
    // Per text row (band), bit c-1 for column c. drawnCells_: the cells
    // whose pixels may differ from the frame shown. validCells_: the cells
    // whose pixels show the character in paintedCharacters_, in colour 15 on
    // 0; any other pixel write to the cell clears the bit.
    mutable std::array<std::uint64_t, kBandCount> drawnCells_{};
    mutable std::uint32_t drawnBands_ = 0;  // bit b: band b has cells in drawnCells_
    // Every pixel outside cellsOffFill_ (per band, bit c-1 for column c)
    // holds fillColour_: the cells stored into since the screen was last
    // filled with one colour (all 0 at the start) may hold others.
    std::uint8_t fillColour_ = 0;
    mutable std::array<std::uint64_t, kBandCount> cellsOffFill_{};
    using CellCharacters = std::array<std::array<unsigned char, kTextColumns>, kTextRows>;
    mutable CellCharacters paintedCharacters_{};
    mutable std::array<std::uint64_t, kTextRows> validCells_{};
    // The character printed last in each cell whose bit pendingCells_ has,
    // not painted yet.
    CellCharacters pendingCharacters_{};
    mutable std::array<std::uint64_t, kTextRows> pendingCells_{};
    mutable std::uint32_t pendingRows_ = 0;  // bit r-1: row r has cells in pendingCells_
    // The part of the vertical line drawn last that nothing else has drawn
    // on since (x < 0: none). The graph draws its vertical axis again on
    // every generation; the rows known to be there already are not compared
    // again a pixel a row down the screen.
    struct VerticalLine {
        int x = -1;
        int top = 0;
        int bottom = -1;
        std::uint8_t colour = 0;
        bool operator==(const VerticalLine&) const = default;
    };
    mutable VerticalLine intactLine_{};
    // The widest horizontal line drawn that nothing has drawn across since
    // (y < 0: none): the graph's horizontal axis, drawn again on every
    // generation, is then not compared again.
    struct HorizontalLine {
        int y = -1;
        int left = 0;
        int right = -1;
        std::uint8_t colour = 0;
    };
    mutable HorizontalLine intactRow_{};
    // The graph's axis crosses the text cells of column 1 on every
    // generation, and the panel prints its text again over them after it:
    // over a text cell the line is kept beside the glyph rather than in the
    // pixels, so that the same text printed again over it, or the same line
    // drawn again over the same text, paints nothing. overlayLine_ is that
    // line (the first vertical line drawn over text; x < 0: none yet).
    // overlaidCells_ (per text row, bit c-1 for column c): cells queued to
    // show the line over their glyph; paintedOverlaid_: valid cells whose
    // pixels show it so. Printing into a cell takes it off overlaidCells_.
    VerticalLine overlayLine_{};
    mutable std::array<std::uint64_t, kTextRows> overlaidCells_{};
    mutable std::array<std::uint64_t, kTextRows> paintedOverlaid_{};
    // Bit b: text row b's cell under the overlay line was printed into or
    // drawn on since the line was last drawn; a drawing of the same line
    // looks only at those rows, the others holding it already.
    mutable std::uint32_t overlayRowsTouched_ = 0;
    // Notes that cells of these rows and columns (from 0) may no longer
    // show the overlay line.
    void noteOverlayTouched(int firstRow, int lastRow, int firstColumn, int lastColumn) const;
};

}  // namespace foodweb
