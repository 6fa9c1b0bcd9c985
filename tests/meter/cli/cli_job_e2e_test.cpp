// A job of meter-cli on its event loop against the simulated instrument, in real time: how it ends.

#include "cli/ui/event_loop/cli_job.h"
#include "link/port_settings.h"
#include "settings/profile.h"
#include "support/simulator_process.h"
#include "support/temp_folder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace metercli {
namespace {

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "meter_cli_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// Ends as soon as the instrument has identified itself, from inside the handling of that answer, as
// identify does, and as the chip jobs and a counted sweep do on their last reply.
class CEndOnIdentification final : public CJob {
public:
    CEndOnIdentification(const CliOptions& options, const settings::CProfile& profile,
                         commlink::CPortSettings portSettings, control::MeterPage page)
        : CJob(options, profile, std::move(portSettings)), m_page(page) {}

    [[nodiscard]] control::State EngineState() { return Session().Engine().GetState(); }

private:
    bool Prepare() override {
        Session().Engine().SetPage(m_page);
        return true;
    }
    void Connected(const std::string&) override { Finish(EXIT_DONE); }

    control::MeterPage m_page;
};

// With nothing more to send the port is closed at once; the state machine's closing wait is for a reply
// still to come. With a page shown, the identification is followed by that page's first exchange at once,
// and its reply is let come before the port closes, so that it is not left on the line.
TEST(CliJobE2e, EndsAtOnceAfterTheLastReplyAndWaitsForOneStillToCome) {
    struct Case {
        control::MeterPage page;
        control::State endsIn;
    };
    for (const Case& c : {Case{control::PAGE_NONE, control::State::Idle},
                          Case{control::PAGE_FREQ, control::State::Closing}}) {
        SCOPED_TRACE(static_cast<int>(c.page));
        (void)Application();
        testsupport::CSimulatorProcess simulator({"--baud", "0"});
        const std::optional<std::string> device = simulator.ReadLine();
        ASSERT_TRUE(device.has_value());
        const testsupport::TempFolder folder;
        const settings::CProfile profile(folder / "meter.ini");
        ASSERT_FALSE(profile.WriteString(commlink::kComSection, "Port", *device));
        CliOptions options;
        options.command = Command::Identify;

        CEndOnIdentification job(options, profile, commlink::CPortSettings::Read(profile), c.page);
        EXPECT_EQ(job.Run(), EXIT_DONE);
        EXPECT_EQ(job.EngineState(), c.endsIn);
    }
}

}  // namespace
}  // namespace metercli
