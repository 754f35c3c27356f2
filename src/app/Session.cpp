#include "app/Session.h"

#include <utility>

#include "app/MakeHost.h"

namespace foodweb {

std::unique_ptr<Session> Session::start(HostOptions options, std::string& error) {
    std::unique_ptr<Session> session(new Session);
    // The CSV stream is opened before the host's own ones and discarded
    // (its target left as it was) when the host is refused.
    if (!options.csvPath.empty()) {
        std::string reason;
        std::unique_ptr<OutputStream> file = OutputStream::open(options.csvPath, reason);
        if (!file) {
            error = "foodweb: --csv: " + reason;
            return nullptr;
        }
        session->populationCsv_ = std::make_unique<PopulationCsv>(std::move(file));
    }
    session->host_ = makeHost(std::move(options), session->failures_, error);
    if (!session->host_) {
        if (session->populationCsv_) {
            session->populationCsv_->discard();
        }
        return nullptr;
    }
    return session;
}

int Session::end(int exitStatus) {
    std::string error;
    if (populationCsv_) {
        if (populationCsv_->finish(error)) {
            host_->offerFile(populationCsv_->path());
        } else {
            failures_.note();
            host_->writeDiagnostic("foodweb: --csv: " + error + "\n");
        }
    }
    host_->endSession(exitStatus);
    return failures_.exitStatusAfter(exitStatus);
}

}  // namespace foodweb
