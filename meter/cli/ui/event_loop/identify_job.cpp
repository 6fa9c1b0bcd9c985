/*
 * Ends the job as soon as the instrument has identified itself: one printed line, then success.
 */
#include "cli/ui/event_loop/identify_job.h"

// Project
#include "cli/result_lines.h"

namespace metercli {

void CIdentifyJob::Connected(const std::string& identification) {
    PrintLine(IdentityLine(identification, Session().Link().PortSettings().m_strPort, Options().json));
    Finish(EXIT_DONE);
}

}  // namespace metercli
