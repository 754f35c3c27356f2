// One run of the program as the command line asks for it: the one object
// between the Console (which calls it as its Host) and the back end.
//
//   - One idle rule: settled and idle (IdleWatch.h) are worked out here,
//     once, from the Console's calls, and handed to the back end at each
//     poll (PollState) and to everything else that waits on them.
//   - Key sources, asked in order at each of the program's polls: the
//     signals (SignalKeys, before the back end is even polled); the back
//     end's events that act at once (closing the window, a lost display,
//     the host keys, which are commands for the session and never keys for
//     the program); the key script (KeyScriptPlayer), which holds the keys
//     typed meanwhile behind it; the keys typed on the back end
//     (TypedKeys); auto-run (AutoRun), which any key from the others stops.
//     The back end may sleep only when the program sits idle and no source
//     has a key due. Each host key's outcome is a notice ("full screen
//     on", "saved PATH", ...), and a capital letter at the simulation
//     screen's command poll gets "keys are lower case".
//   - Observers (SessionObserver.h), told of each frame shown and each key
//     the program took: the exports (which follow the last frame shown,
//     the Console's own copy of it, only in runs that may ask for it), the
//     GIF recording, the key recording. The back end is handed the same
//     frame, which stays as it is until the next (Host::showFrame).
//     The --csv series is the program's to feed (its graph's observer, in
//     main); the session opens it with the other outputs, hands its rows
//     to the back end's series display (the page's panel) and finishes it.
//   - The end: every output finished, one that failed turning a normal end
//     into status 1.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/AutoRun.h"
#include "app/CommandLine.h"
#include "app/Exports.h"
#include "app/GifRecorder.h"
#include "app/IdleWatch.h"
#include "app/KeptSession.h"
#include "app/KeyRecorder.h"
#include "app/KeyScriptPlayer.h"
#include "app/OutputFile.h"
#include "app/PopulationCsv.h"
#include "app/SignalKeys.h"
#include "app/TypedKeys.h"
#include "host/BackEnd.h"
#include "host/Host.h"

namespace foodweb {

class Session final : public Host {
public:
    // The back end the options ask for (headless, or the window), and the
    // outputs they name. Null, with a one-line message "foodweb: ..." (no
    // new line) in `error`, when the run is refused (status 2); no output
    // has changed then. The options' key script is taken over, not copied.
    static std::unique_ptr<Session> start(HostOptions options, std::string& error);
    // The same around a back end made elsewhere (tests); `options.headless`
    // says whether it is the headless one (GIF frames at a fixed rate, the
    // frame kept only for the exports asked for), the window's options are
    // not looked at.
    static std::unique_ptr<Session> start(std::unique_ptr<BackEnd> backEnd, HostOptions options,
                                          std::string& error);

    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // --csv's writer, or null.
    PopulationCsv* populationCsv() { return populationCsv_.get(); }

    // Finishes every output, ends the back end's session and returns the
    // process's exit status for the program's `exitStatus`.
    int end(int exitStatus);

    // Host, for the Console.
    bool enterGraphicsMode() override { return backEnd_->enterGraphicsMode(); }
    void leaveGraphicsMode() override { backEnd_->leaveGraphicsMode(); }
    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    void writeText(std::string_view text) override;
    void writeDiagnostic(std::string_view text) override { backEnd_->writeDiagnostic(text); }
    InputEvent pollInput() override;
    void noteWait(WaitKind kind) override {
        waitKind_ = kind;
        backEnd_->noteWait(kind);
    }
    void discardTypedAhead() override;
    void pauseBeforeFailureWait() override;

private:
    struct Outputs;
    Session(std::unique_ptr<BackEnd> backEnd, HostOptions& options, Outputs& outputs);
    static std::unique_ptr<Session> create(std::unique_ptr<BackEnd> backEnd, HostOptions& options,
                                           std::unique_ptr<PopulationCsv> csv, std::string& error);

    // The poll's answer, before the observers hear of a key.
    InputEvent nextEvent(const SessionPoll& poll);
    // Tells the observers of a key the program took.
    void tellKeyTaken(const InputEvent& key, bool afterIdle);
    PollWait backEndWait(const SessionPoll& poll) const;
    void run(HostCommand command);
    // Says "keys are lower case" for a capital letter at the simulation
    // screen's command poll.
    void noteKeyCase(const InputEvent& key, const SessionPoll& poll);

    OutputFailures failures_;          // noted into by every output below
    std::unique_ptr<BackEnd> backEnd_;  // outlives everything that reports through it
    std::unique_ptr<PopulationCsv> populationCsv_;
    IdleWatch idleWatch_;
    WaitKind waitKind_ = WaitKind::Other;
    SignalKeys signals_;
    std::unique_ptr<KeyScriptPlayer> script_;  // null without a key script
    TypedKeys typed_;
    AutoRun autoRun_;
    std::vector<KeySource*> keySources_;  // in the order they are asked
    Exports exports_;
    GifRecorder gifRecorder_;
    const bool gifRecorderObserves_;  // whether the run may record a GIF: a window's F9, or --record-gif
    std::unique_ptr<KeyRecorder> keyRecorder_;  // null without --record-keys
    std::unique_ptr<SessionObserver> keptSession_;  // null when the run keeps nothing
    std::vector<SessionObserver*> observers_;   // in the order they are told
};

}  // namespace foodweb
