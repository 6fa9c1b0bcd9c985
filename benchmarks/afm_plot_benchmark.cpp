// Speed of the AFM page's response plot on its 768 x 416 pixel picture (512 x 256 dialog units):
//  1. a full redraw into the picture (erase the old curve and marker, grid, new curve, marker), alternating
//     two different sweeps and two gains so that every redraw erases and draws something new;
//  2. a marker move (two inverted columns);
//  3. the page's DrawResponse and MoveMarker, which also build and show the readouts;
//  4. a paint that the plot did not ask for, on a shown page: clear, full redraw and showing the picture;
//  5. the sweep analysis window: what a block costs the page with the window closed and open (the block
//     taken into an average of 16), what one frame of the window costs (analysis, table and curves), and
//     its plot's paint. At 60 sweeps a second the window adds 60 x (block open - block closed + frame +
//     paint) of CPU a second.
// Each figure is the median and the mean of many runs, in microseconds.
//
//   afm-plot-bench [runs]

// Project
#include "afm/plot_frame.h"
#include "afm/sweep_averager.h"
#include "afm/sweep_data.h"
#include "afm/ui/afm_dlg.h"
#include "afm/ui/analysis_dlg.h"
#include "afm/ui/analysis_plot.h"
#include "afm/ui/response_picture.h"
#include "afm/ui/response_plot.h"
#include "benchmarks/sweep_bench_support.h"
#include "common/atomic_file.h"
#include "common/dialog_units.h"
#include "protocol/protocol.h"
#include "session/sweep_model.h"
#include "settings/profile.h"
#include "support/temp_folder.h"

// Qt
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>

// Standard
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    const QSize size(dialogs::DluToPixelsX(512), dialogs::DluToPixelsY(256));
    std::printf("plot picture %d x %d pixels\n", size.width(), size.height());
    const afm::CSweepData sweeps[] = {bench::Resonance(150.0, 40.0), bench::Resonance(350.0, 40.0)};
    const double gains[] = {1.0, 2.0};

    afm::CResponsePicture picture(size, 0);
    picture.DrawResponse(sweeps[1], gains[1], 0);
    bench::Measure("full redraw into the picture", runs, [&](int i) {
        picture.DrawResponse(sweeps[i % 2], gains[i % 2], static_cast<std::uint16_t>(i % 512));
    });
    bench::Measure("marker move in the picture", runs * 10,
                   [&](int i) { picture.MoveMarker(static_cast<std::uint16_t>((i * 7) % 512)); });

    testsupport::TempFolder folder;
    const auto file = folder / "meter.ini";
    (void)fileio::WriteFileAtomically(file, "[Afm]\nGenerator=30000000\nRFCLK=1\nAfmFreq1=1\nFreqDev2=1\n");
    afm::CAfmDlg page(settings::CProfile(file), nullptr);
    const int plotLeft = page.Plot().x();
    page.DrawResponse();
    bench::Measure("page DrawResponse (picture and readouts)", runs, [&](int) { page.DrawResponse(); });
    bench::Measure("page MoveMarker (picture and readouts)", runs,
                   [&](int i) { page.MoveMarker(plotLeft + (i * 13) % size.width()); });

    page.show();
    application.processEvents();
    auto* plot = page.findChild<afm::CResponsePlot*>("1006");
    bench::Measure("paint not asked for: clear, full redraw, show", runs / 4, [&](int) { plot->repaint(); });

    std::array<std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES>, 2> blocks{};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t point = 0; point < afm::CSweepData::POINTS; ++point) {
            const std::uint16_t level = sweeps[i].RawSample(point);
            blocks[i][2 * point] = static_cast<std::uint8_t>(level);
            blocks[i][2 * point + 1] = static_cast<std::uint8_t>(level >> 8);
        }
    }
    bench::Measure("page StoreBlock, analysis window closed", runs * 10, [&](int i) { page.Model().StoreBlock(blocks[i % 2]); });
    page.OnAnalysis();
    afm::CAnalysisDlg* window = page.AnalysisWindow();
    window->findChild<QComboBox*>("holdMode")->setCurrentIndex(static_cast<int>(afm::HoldMode::Average));
    window->findChild<QSpinBox*>("holdCount")->setValue(16);
    application.processEvents();
    bench::Measure("page StoreBlock, analysis window open (average of 16)", runs * 10,
            [&](int i) { page.Model().StoreBlock(blocks[i % 2]); });
    bench::Measure("analysis window frame: analysis, table, curves", runs, [&](int) { window->ShowState(); });
    auto* analysisPlot = window->findChild<afm::CAnalysisPlot*>("analysisPlot");
    std::printf("analysis plot %d x %d pixels\n", analysisPlot->width(), analysisPlot->height());
    bench::Measure("analysis plot paint", runs / 4, [&](int) { analysisPlot->repaint(); });
    return 0;
}
