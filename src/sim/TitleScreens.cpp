/*
 * Shows two screens through one routine that loads the picture, prints a table of lines over it
 * and waits for a key. The tables differ only in their text and columns.
 */
#include "sim/TitleScreens.h"

#include <span>
#include <string>
#include <string_view>

#include "gif/GifLoader.h"
#include "gif/PictureLocation.h"

namespace foodweb {

namespace {

struct PlacedLine {
    std::int16_t row;
    std::int16_t column;
    std::string_view text;
};

constexpr PlacedLine kTitleLines[] = {
    {10, 11, "The Thistlebrookery"},
    {12, 9, "Produced By KIV Studios"},
    {14, 4, "A Tribute to the Kestrelmachinette"},
    {16, 8, "Inspired by Tam-o-ru-veld"},
};

constexpr PlacedLine kCreditLines[] = {
    {10, 12, "The Thistlebrookery"},
    {12, 8, "Programmed by Quendrilloch"},
    {14, 9, "Graphics by Marrowbanket"},
    {16, 10, "Music by Tindrelvaroux"},
};

// The picture has to be loaded before the lines are printed, or it would be drawn over them.
void showPictureWith(Console& console, std::span<const PlacedLine> lines) {
    // The loader reads the file into its argument, so each call gets its
    // own copy of the name.
    std::string name(kTitlePicture);
    loadGifImage(console, name);
    for (const PlacedLine& line : lines) {
        console.locate(line.row, line.column);
        console.printLine(line.text);
    }
    waitForAnyKey(console);
}

}  // namespace

// An empty string means no key has arrived yet; the key that ends the loop is dropped, so it
// cannot act on the next screen.
void waitForAnyKey(Console& console) {
    while (console.pollKey().empty()) {
    }
}

void showTitleScreens(Console& console) {
    showPictureWith(console, kTitleLines);
    console.clearScreen();
    showPictureWith(console, kCreditLines);
}

}  // namespace foodweb
