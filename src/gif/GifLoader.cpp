#include "gif/GifLoader.h"

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>

#include "console/Console.h"
#include "console/LineInput.h"
#include "console/Numbers.h"
#include "console/ProgramEnd.h"
#include "console/RuntimeFailure.h"
#include "gif/GifStream.h"
#include "gif/LzwDecoder.h"
#include "gif/PictureFile.h"
#include "gif/PictureLocation.h"
#include "gif/RasterWriter.h"
#include "host/Screen.h"

namespace foodweb {

namespace {

constexpr std::string_view kSignature = "GIF87a";
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kGlobalMapFlag = 0x80;
constexpr std::uint8_t kColourCountBits = 0x07;
constexpr std::uint8_t kLocalMapFlag = 0x80;
constexpr std::uint8_t kInterlacedFlag = 0x40;

struct ScreenDescriptor {
    int colourCount = 0;
    bool hasGlobalMap = false;
    std::uint8_t background = 0;
};

// One of the loader's own refusals: its line, also on standard error (it
// must outlive a window closing), then the end of the program.
[[noreturn]] void refuse(Console& console, std::string_view line) {
    console.printLine(line);
    console.writeDiagnostic(std::string(line) + "\n");
    console.endProgram(kExitFailure);
}

// Asks for a name when none was given, and adds ".gif" to a name without
// any dot. An empty answer ends the program without a message.
void resolveName(Console& console, std::string& name) {
    if (name.empty()) {
        name = inputText(console, "GIF file", QuestionMark::With);
        if (name.empty()) {
            console.endProgram(kExitNormal);
        }
    }
    if (name.find('.') == std::string::npos) {
        name += ".gif";
    }
}

void readSignature(Console& console, GifStream& stream) {
    stream.readIntoBuffer(kSignature.size());
    if (stream.buffer() != kSignature) {
        refuse(console, "Not a GIF87a file.");
    }
}

ScreenDescriptor readScreenDescriptor(Console& console, GifStream& stream) {
    stream.readFileWord();  // screen width, not used
    stream.readFileWord();  // screen height, not used
    const std::uint8_t flags = stream.readFileByte();
    ScreenDescriptor screen;
    screen.colourCount = 2 << (flags & kColourCountBits);
    screen.hasGlobalMap = (flags & kGlobalMapFlag) != 0;
    screen.background = stream.readFileByte();
    if (stream.readFileByte() != 0) {
        refuse(console, "Bad screen descriptor.");
    }
    return screen;
}

// The global colour map, 3 bytes per colour, into the front of `storage`.
std::span<std::uint8_t> readGlobalColourMap(GifStream& stream, int colourCount, std::span<std::uint8_t> storage) {
    const std::span<std::uint8_t> map = storage.first(static_cast<std::size_t>(3 * colourCount));
    stream.readBytes(map);
    return map;
}

// An extension block after its introducer: the label, then sub-blocks up to
// and including one with a count of 0, none of them looked at.
void skipExtensionBlock(GifStream& stream) {
    stream.readFileByte();  // label
    for (std::uint8_t count = stream.readFileByte(); count != 0; count = stream.readFileByte()) {
        stream.readIntoBuffer(count);
    }
}

// Skips extension blocks up to the first image separator.
void skipToFirstImage(Console& console, GifStream& stream) {
    for (;;) {
        const std::uint8_t introducer = stream.readFileByte();
        if (introducer == kImageSeparator) {
            return;
        }
        if (introducer != kExtensionIntroducer) {
            refuse(console, "Unknown extension type.");
        }
        skipExtensionBlock(stream);
    }
}

// The image descriptor after its separator.
ImagePlacement readImageDescriptor(Console& console, GifStream& stream) {
    ImagePlacement placement;
    placement.left = stream.readFileWord();
    placement.top = stream.readFileWord();
    const std::int16_t width = stream.readFileWord();
    const std::int16_t height = stream.readFileWord();
    placement.right = wrappingAdd(placement.left, width);
    placement.bottom = wrappingAdd(placement.top, height);
    const std::uint8_t flags = stream.readFileByte();
    if ((flags & kLocalMapFlag) != 0) {
        refuse(console, "Can't handle local colormaps.");
    }
    placement.interlaced = (flags & kInterlacedFlag) != 0;
    return placement;
}

// Palette entries from 0 on get the map's components in 6-bit form: the
// data register is given every component, divided by 4, in one call. The
// map is not needed afterwards.
void loadPalette(Console& console, std::span<std::uint8_t> map) {
    console.writePalettePort(kPaletteReadIndexPort, 0);
    console.writePalettePort(kPaletteWriteIndexPort, 0);
    for (std::uint8_t& component : map) {
        component = static_cast<std::uint8_t>(component / 4);
    }
    console.writePaletteData(map);
}

// The Console's screen as the decoder's target: the pixels it asks for
// count as drawn on, and the rest of the screen as still holding what the
// loader filled it with.
class ScreenTarget final : public PixelTarget {
public:
    explicit ScreenTarget(Console& console) : PixelTarget(kScreenWidth, kScreenHeight, kScreenWidth), console_(console) {}

    std::uint8_t* pixelsFor(const PixelArea& area) override {
        return console_.screenMemory(ScreenArea{area.top, area.bottom, area.left, area.right}).data();
    }

private:
    Console& console_;
};

void loadPicture(Console& console, std::string& name) {
    // Default-initialised, so left uninitialised (the effect of
    // make_unique_for_overwrite, which not every standard library has yet).
    const std::unique_ptr<LzwTables> tables(new LzwTables);
    resolveName(console, name);

    const LocatedPicture picture = locatePicture(name);
    PictureFile file(picture.path,
                     picture.programsOwnCopy ? PictureFile::WhenMissing::Refuse : PictureFile::WhenMissing::CreateEmpty);
    GifStream stream(file, name);
    readSignature(console, stream);
    const ScreenDescriptor screen = readScreenDescriptor(console, stream);
    // Left uninitialised: only the map's own bytes are read and used.
    std::array<std::uint8_t, 3 * 256> mapStorage;
    std::span<std::uint8_t> colourMap;
    if (screen.hasGlobalMap) {
        colourMap = readGlobalColourMap(stream, screen.colourCount, mapStorage);
    }
    skipToFirstImage(console, stream);
    const ImagePlacement placement = readImageDescriptor(console, stream);
    const std::optional<LzwCodes> codes = setUpCodes(stream.readFileByte());
    if (!codes) {
        throw RuntimeFailure(FailureNumber::Overflow);
    }

    console.setGraphicsMode();
    if (screen.hasGlobalMap) {
        loadPalette(console, colourMap);
    }
    // An image that fills the screen in order leaves the background of what
    // it does not reach to the decoder, sparing a fill of what it covers.
    ScreenTarget target(console);
    if (!fillsInOrder(placement, target)) {
        console.drawFilledBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, screen.background);
    }
    // Drawn on after the fill are only the pixels decoding may write, so
    // that the console still knows the rest of the screen to hold the
    // background (and the next fill of it stores nothing there).
    decodeImage(*codes, *tables, stream, target, placement, screen.background);
}

}  // namespace

void loadGifImage(Console& console, std::string& name) {
    try {
        loadPicture(console, name);
    } catch (const std::bad_alloc&) {
        throw RuntimeFailure(FailureNumber::OutOfMemory);
    }
}

}  // namespace foodweb
