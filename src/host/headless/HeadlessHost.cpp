/*
 * Passes text on to the terminal and reports text and polls to the idle watch, whose verdict alone
 * decides when input ends.
 */
#include "host/headless/HeadlessHost.h"

namespace foodweb {

void HeadlessHost::writeText(std::string_view text) {
    terminal_.write(text);
    idleWatch_.noteScreenChange();
}

void HeadlessHost::writeDiagnostic(std::string_view text) {
    terminal_.writeDiagnostic(text);
}

InputEvent HeadlessHost::pollInput(PollWait) {
    idleWatch_.notePoll();
    return {idleWatch_.idle() ? InputKind::EndOfInput : InputKind::None, {}};
}

}  // namespace foodweb
