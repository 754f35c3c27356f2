#include "app/Session.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "app/WindowModule.h"
#include "host/headless/HeadlessHost.h"

namespace foodweb {

// The streams the options name, opened before the run starts.
struct Session::Outputs {
    std::unique_ptr<PopulationCsv> csv;
    std::unique_ptr<OutputStream> wholeRunGif;
    std::unique_ptr<OutputStream> keyRecording;
};

namespace {

// The CSV stream, opened before anything else can refuse the run; null
// without --csv, and false when it cannot be opened.
bool openCsv(const std::string& path, std::unique_ptr<PopulationCsv>& csv, std::string& error) {
    if (path.empty()) {
        return true;
    }
    std::string reason;
    std::unique_ptr<OutputStream> file = OutputStream::open(path, reason);
    if (!file) {
        error = "foodweb: --csv: " + reason;
        return false;
    }
    csv = std::make_unique<PopulationCsv>(std::move(file));
    return true;
}

// Whether the exports follow the frames shown: a window may ask for the
// last one at any time (F12, F9); a headless run, only when an export or a
// recording needs it.
bool framesKept(const HostOptions& options) {
    return !options.headless || !options.screenshotPath.empty() || !options.textDumpPath.empty() ||
           !options.keys.shotPaths.empty() || !options.recordGifPath.empty();
}

}  // namespace

std::unique_ptr<Session> Session::start(HostOptions options, std::string& error) {
    std::unique_ptr<PopulationCsv> csv;
    if (!openCsv(options.csvPath, csv, error)) {
        return nullptr;
    }
    std::unique_ptr<BackEnd> backEnd;
    if (options.headless) {
        backEnd = std::make_unique<HeadlessHost>();
    } else {
        backEnd = makeWindowHost({options.scale, options.fullscreen, options.scaling, options.aspect}, error);
    }
    if (!backEnd) {
        if (csv) {
            csv->discard();
        }
        return nullptr;
    }
    return create(std::move(backEnd), options, std::move(csv), error);
}

std::unique_ptr<Session> Session::start(std::unique_ptr<BackEnd> backEnd, HostOptions options, std::string& error) {
    std::unique_ptr<PopulationCsv> csv;
    if (!openCsv(options.csvPath, csv, error)) {
        return nullptr;
    }
    return create(std::move(backEnd), options, std::move(csv), error);
}

std::unique_ptr<Session> Session::create(std::unique_ptr<BackEnd> backEnd, HostOptions& options,
                                         std::unique_ptr<PopulationCsv> csv, std::string& error) {
    // Opened once nothing else can refuse the run. A stream goes into a
    // temporary file until it is finished, so one that cannot be opened
    // discards those opened before it and leaves every target as it was.
    Outputs outputs{std::move(csv), nullptr, nullptr};
    const struct {
        std::string_view option;
        const std::string& path;
        std::unique_ptr<OutputStream>& stream;
    } streams[] = {{"--record-gif", options.recordGifPath, outputs.wholeRunGif},
                   {"--record-keys", options.recordKeysPath, outputs.keyRecording}};
    for (const auto& output : streams) {
        if (output.path.empty()) {
            continue;
        }
        std::string reason;
        output.stream = OutputStream::open(output.path, reason);
        if (!output.stream) {
            error = "foodweb: " + std::string(output.option) + ": " + reason;
            if (outputs.csv) {
                outputs.csv->discard();
            }
            for (const auto& opened : streams) {
                if (opened.stream) {
                    opened.stream->discard();
                }
            }
            return nullptr;
        }
    }
    return std::unique_ptr<Session>(new Session(std::move(backEnd), options, outputs));
}

Session::Session(std::unique_ptr<BackEnd> backEnd, HostOptions& options, Outputs& outputs)
    : backEnd_(std::move(backEnd)), populationCsv_(std::move(outputs.csv)), signals_(*backEnd_),
      autoRun_(options.runRate, *backEnd_),
      exports_({options.screenshotPath, options.textDumpPath}, *backEnd_, failures_),
      gifRecorder_(std::move(outputs.wholeRunGif),
                   options.headless ? GifRecording::Timing::FixedFrameRate : GifRecording::Timing::RealTime,
                   exports_.lastFrame(), *backEnd_, failures_),
      gifRecorderObserves_(!options.headless || !options.recordGifPath.empty()) {
    if (populationCsv_) {
        populationCsv_->showOn(backEnd_->seriesDisplay());
    }
    const bool keepsFrames = framesKept(options);
    if (!options.keys.empty()) {
        script_ = std::make_unique<KeyScriptPlayer>(std::move(options.keys), [this](const std::string& path) {
            exports_.writeScreenshot(path, "{shot}");
        });
        keySources_.push_back(script_.get());
    }
    keySources_.push_back(&typed_);
    keySources_.push_back(&autoRun_);

    if (keepsFrames) {
        observers_.push_back(&exports_);  // first: the others read its frame
    }
    if (gifRecorderObserves_) {
        observers_.push_back(&gifRecorder_);
    }
    if (outputs.keyRecording) {
        keyRecorder_ = std::make_unique<KeyRecorder>(std::move(outputs.keyRecording), *backEnd_, failures_);
        observers_.push_back(keyRecorder_.get());
    }
    if (!options.headless && !options.keptSessionFolder.empty()) {
        std::string error;
        keptSession_ = startKeptSession(options.keptSessionFolder, *backEnd_, error);
        if (keptSession_) {
            observers_.push_back(keptSession_.get());
        } else {
            backEnd_->writeDiagnostic("foodweb: this session is not kept for --resume: " + error + "\n");
        }
    }
}

Session::~Session() = default;

void Session::showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) {
    idleWatch_.noteScreenChange();
    for (SessionObserver* observer : observers_) {
        observer->frameShown(pixels, palette, change);
    }
    backEnd_->showFrame(pixels, palette, change);
}

void Session::writeText(std::string_view text) {
    idleWatch_.noteScreenChange();
    backEnd_->writeText(text);
}

InputEvent Session::pollInput() {
    idleWatch_.notePoll();
    const SessionPoll poll{idleWatch_.idle(), waitKind_};
    if (poll.idle) {
        for (SessionObserver* observer : observers_) {
            observer->programIdle();
        }
    }
    InputEvent event = nextEvent(poll);
    if (event.kind == InputKind::Key || event.kind == InputKind::Break) {
        tellKeyTaken(event, poll.idle);
        idleWatch_.noteKeyHandedOver();
        noteKeyCase(event, poll);
    } else if (event.kind == InputKind::Quit || event.kind == InputKind::Signal ||
               event.kind == InputKind::DisplayLost) {
        for (SessionObserver* observer : observers_) {
            observer->sessionStopped();
        }
    }
    return event;
}

void Session::tellKeyTaken(const InputEvent& key, bool afterIdle) {
    // In the observers' order; the exports take no keys. The recorders are
    // told by name rather than through observers_: on the page an indirect
    // call, a key at a time, costs more than recording the key.
    if (gifRecorderObserves_) {
        gifRecorder_.keyTaken(key, afterIdle);
    }
    if (keyRecorder_) {
        keyRecorder_->keyTaken(key, afterIdle);
    }
    if (keptSession_) {
        keptSession_->keyTaken(key, afterIdle);
    }
}

void Session::noteKeyCase(const InputEvent& key, const SessionPoll& poll) {
    // The simulation screen shows its commands in capitals ("G graph") but
    // reads only small letters: with Caps Lock on, nothing would seem to
    // happen.
    if (poll.waitKind == WaitKind::CommandPoll && key.text.size() == 1 && key.text[0] >= 'A' &&
        key.text[0] <= 'Z') {
        backEnd_->showNotice("keys are lower case");
    }
}

InputEvent Session::nextEvent(const SessionPoll& poll) {
    if (std::optional<InputEvent> signal = signals_.nextKey()) {
        return std::move(*signal);
    }
    // The back end gets every poll (it presents frames and takes in its
    // events there). Its event is dealt with and gone before the sources
    // are asked: the web build then makes those calls without an exception
    // wrapper.
    bool backEndHasNoKeys = false;
    {
        InputEvent own = backEnd_->pollInput({idleWatch_.settled(), poll.idle ? backEndWait(poll) : PollWait::NoWait});
        switch (own.kind) {
            case InputKind::Quit:
            case InputKind::DisplayLost: return own;
            case InputKind::HostCommand: run(own.command); return {};
            case InputKind::Key:
            case InputKind::Break: typed_.add(std::move(own)); break;
            case InputKind::EndOfInput: backEndHasNoKeys = true; break;
            case InputKind::None:
            case InputKind::Signal: break;
        }
    }
    for (KeySource* source : keySources_) {
        if (std::optional<InputEvent> answer = source->nextKey(poll)) {
            if (source != &autoRun_ && answer->kind != InputKind::None) {
                autoRun_.noteOtherKey();
            }
            return std::move(*answer);
        }
    }
    // Nothing more will be typed: the run ends once the program has drawn
    // what the last key did and sits idle.
    return backEndHasNoKeys && poll.idle ? InputEvent{InputKind::EndOfInput, {}} : InputEvent{};
}

PollWait Session::backEndWait(const SessionPoll& poll) const {
    PollWait wait = PollWait::MayWait;
    for (const KeySource* source : keySources_) {
        wait = std::max(wait, source->backEndWait(poll));  // PollWait runs from the longest wait to none
    }
    return wait;
}

void Session::run(HostCommand command) {
    switch (command) {
        case HostCommand::SaveScreenshot: exports_.saveNumberedScreenshot(); break;
        case HostCommand::ToggleAutoRun: autoRun_.toggle(); break;
        case HostCommand::ToggleGifRecording: gifRecorder_.toggleNumberedRecording(); break;
        case HostCommand::ToggleFullScreen:
            backEnd_->showNotice(backEnd_->toggleFullScreen() ? "full screen on" : "full screen off");
            break;
    }
}

void Session::discardTypedAhead() {
    for (KeySource* source : keySources_) {
        source->discardTypedAhead();
    }
    for (SessionObserver* observer : observers_) {
        observer->typedAheadDropped();
    }
    backEnd_->discardTypedAhead();
}

void Session::pauseBeforeFailureWait() {
    idleWatch_.noteWaiting();
    backEnd_->pauseBeforeFailureWait();
}

int Session::end(int exitStatus) {
    if (populationCsv_) {
        std::string error;
        if (populationCsv_->finish(error)) {
            backEnd_->offerFile(populationCsv_->path());
        } else {
            failures_.note();
            backEnd_->writeDiagnostic("foodweb: --csv: " + error + "\n");
        }
    }
    for (auto observer = observers_.rbegin(); observer != observers_.rend(); ++observer) {
        (*observer)->sessionEnds();
    }
    backEnd_->endSession(exitStatus);
    return failures_.exitStatusAfter(exitStatus);
}

}  // namespace foodweb
