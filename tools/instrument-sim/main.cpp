// instrument-sim: a simulated bench instrument on a pseudo-terminal.

// Project
#include "instrument-sim/instrument.h"
#include "instrument-sim/pty_server.h"
#include "instrument-sim/sim_options.h"
#include "instrument-sim/transcript.h"

// Standard
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

// System
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const sim::ParsedOptions parsed = sim::ParseOptions(arguments);
    if (!parsed.options) {
        std::cerr << "instrument-sim: " << parsed.error << "\nTry 'instrument-sim --help'.\n";
        return 2;
    }
    const sim::SimOptions& options = *parsed.options;
    if (options.help) {
        std::cout << sim::HelpText();
        return 0;
    }
    if (options.exitWithParent) {
        // SIGTERM is taken as Ctrl+C is, so the device and the link go as on any end. A parent that ended
        // before the request was made is seen by the parent id: the process was handed to init.
        const pid_t parent = ::getppid();
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || parent == 1) return 0;
    }
    // A reader of the device path that has gone away must not end the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    // A paced line is only as exact as the wake-ups that put its bytes out: without this the kernel may
    // let each one slip by up to 50 us, which at 115200 baud is half a byte for every reply.
    (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    std::ofstream transcriptFile;
    std::unique_ptr<sim::CTranscript> transcript;
    if (options.transcript) {
        if (*options.transcript == "-") {
            transcript = std::make_unique<sim::CTranscript>(std::cerr);
        } else {
            transcriptFile.open(*options.transcript, std::ios::out | std::ios::trunc);
            if (!transcriptFile) {
                std::cerr << "instrument-sim: cannot write " << options.transcript->string() << '\n';
                return 1;
            }
            transcript = std::make_unique<sim::CTranscript>(transcriptFile);
        }
    }

    sim::CInstrument instrument(options.instrument);
    sim::CPtyServer server(instrument, transcript.get(), std::cout, std::cerr,
                           {options.link, options.reappearAfter});
    return server.Run();
}
