/*
 * Appends each key's transcript text to a file as the program takes it, counting the bytes of
 * whole keys in bytesKept_. That count is where a failed write is cut back to, and it decides at
 * the end whether the file is removed. sessionStopped has to come before sessionEnds to keep the
 * file under its first name.
 */
#include "app/KeptSession.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "app/KeptSessionFolder.h"
#include "app/KeyTranscript.h"
#include "app/OutputFile.h"

namespace foodweb {
namespace {

class KeptSession final : public SessionObserver {
public:
    KeptSession(int descriptor, std::filesystem::path path, BackEnd& backEnd)
        : descriptor_(descriptor), path_(std::move(path)), backEnd_(backEnd) {}
    ~KeptSession() override;
    KeptSession(const KeptSession&) = delete;
    KeptSession& operator=(const KeptSession&) = delete;

    void keyTaken(const InputEvent& key, bool afterIdle) noexcept override;
    void typedAheadDropped() override { transcript_.typedAheadDropped(); }
    void sessionStopped() override { stopped_ = true; }
    void sessionEnds() override;

private:
    int descriptor_;  // -1 once closed
    std::filesystem::path path_;
    BackEnd& backEnd_;
    KeyTranscript transcript_;
    off_t bytesKept_ = 0;  // the whole keys written so far
    bool failed_ = false;
    bool stopped_ = false;
};

KeptSession::~KeptSession() {
    // Still open only when sessionEnds never ran; the file then keeps its name.
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void KeptSession::keyTaken(const InputEvent& key, bool afterIdle) noexcept {
    const std::string_view text = transcript_.keyTaken(key, afterIdle);
    if (failed_ || text.empty()) {
        return;
    }
    if (writeAll(descriptor_, text)) {
        bytesKept_ += static_cast<off_t>(text.size());
        return;
    }
    // Whatever part of the key went in (the disk filled up) is taken back;
    // should even that fail, --resume names the file and the cut key.
    const int reason = errno;
    // The reason is saved first because this call may overwrite errno. With 40 bytes kept and 2 of
    // a 5-byte key written, the file goes from 42 back to 40.
    const bool cutBack = ::ftruncate(descriptor_, bytesKept_) == 0;
    failed_ = true;
    backEnd_.writeDiagnostic("foodweb: " + path_.string() + ": " + std::strerror(reason) +
                             ": the keys from here on are not kept for --resume" +
                             (cutBack ? "" : ", and the last one may be cut") + "\n");
}

void KeptSession::sessionEnds() {
    std::error_code ignored;
    // Removing or renaming comes before the close, so the lock is still held and another run does
    // not take the file for an interrupted session.
    if (bytesKept_ == 0) {
        std::filesystem::remove(path_, ignored);
    } else if (!stopped_) {
        std::filesystem::rename(path_, endedSessionPath(path_), ignored);
    }
    ::fsync(descriptor_);
    ::close(descriptor_);  // and with it the lock: the session no longer runs
    // Keeps the destructor from closing a number the system may have given out again.
    descriptor_ = -1;
}

}  // namespace

std::unique_ptr<SessionObserver> startKeptSession(const std::filesystem::path& folder, BackEnd& backEnd,
                                                  std::string& error) {
    const NewKeptSessionFile file = createKeptSessionFile(folder, error);
    if (file.descriptor < 0) {
        return nullptr;
    }
    // The new file already exists here, so it counts towards kSessionsKept.
    pruneKeptSessions(folder);
    return std::make_unique<KeptSession>(file.descriptor, file.path, backEnd);
}

}  // namespace foodweb
