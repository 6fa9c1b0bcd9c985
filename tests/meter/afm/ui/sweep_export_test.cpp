// Project
#include "afm/sweep_csv.h"
#include "afm/ui/afm_dlg.h"
#include "afm/ui/sweep_export.h"
#include "common/atomic_file.h"
#include "meter/afm/ui/afm_page_fixture.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

// Qt
#include <QAction>
#include <QImage>
#include <QtTest>

// system
#include <sys/stat.h>

// Standard
#include <filesystem>
#include <optional>
#include <string>

namespace {

using afm::SweepFile;

QAction* PlotAction(const afm::CAfmDlg& page, const QString& text) {
    for (QAction* action : afmtest::PlotWidget(page)->actions())
        if (action->text() == text) return action;
    return nullptr;
}

std::string Contents(const std::filesystem::path& path) { return fileio::ReadWholeFile(path).value_or("<unreadable>"); }

class SweepExportTest : public QObject {
    Q_OBJECT

    afmtest::SettingsFile m_settings;
    testsupport::TempFolder m_folder;

private slots:
    // Ctrl+S saves the CSV of the block on display, taken when the keys were pressed: a sweep that arrives
    // while the file dialog is open is not what the user looked at.
    void ctrlSSavesTheSweepShownWhenItWasPressed() {
        afm::CAfmDlg page(m_settings.Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.Model().StoreBlock(afmtest::FlatBlock(700));
        page.DrawResponse();
        const QString path = QString::fromStdString((m_folder / "sweep.csv").string());
        std::optional<SweepFile> asked;
        page.SetFileChooser([&](SweepFile kind) {
            asked = kind;
            page.Model().StoreBlock(afmtest::FlatBlock(100));
            page.DrawResponse();
            return path;
        });
        QTest::keyClick(&page, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(asked, std::optional(SweepFile::Csv));

        const std::string csv = Contents(m_folder / "sweep.csv");
        QVERIFY2(csv.starts_with("# system_clock_hz=180000000 start_hz=703125 end_hz=708607 gain=1.0 marker=0\n"
                                 "point,frequency_hz,raw,volts\n0,703125,700,3.421310\n"),
                 csv.substr(0, 200).c_str());
        // The last point is where the generator was, the end frequency.
        QVERIFY(csv.ends_with("511,708607,700,3.421310\n"));
    }

    // The PNG is the picture on the screen, marker column included, pixel for pixel.
    void thePngIsThePlotAsShown() {
        afm::CAfmDlg page(m_settings.Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.DrawResponse();
        page.MoveMarker(page.Plot().geometry().left() + 300);
        const QString path = QString::fromStdString((m_folder / "plot.png").string());
        page.SetFileChooser([&](SweepFile) { return path; });
        QAction* savePng = PlotAction(page, "Save Plot as &PNG...");
        QVERIFY(savePng);
        savePng->trigger();

        QImage saved(path);
        QVERIFY(!saved.isNull());
        const QImage shown = afmtest::PlotImage(page).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), shown);
        // The marker column is in it: white where it crosses the black background.
        QVERIFY(shown.pixel(afmtest::Picture(page).Frame().DeviceX(page.Settings().marker), 1) == qRgb(255, 255, 255));
    }

    // A folder that refuses files: the message names the file and the system's reason, and nothing, not
    // even a temporary file, is left there. Root passes every permission check, so the save runs in a
    // child as an unprivileged user.
    void aReadOnlyFolderGivesTheReasonAndNoFile() {
        afm::CAfmDlg page(m_settings.Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.DrawResponse();
        const afm::SweepSnapshot snapshot = page.Snapshot();
        const std::filesystem::path folder = m_folder / "read-only";
        std::filesystem::create_directory(folder);
        QCOMPARE(::chmod(folder.c_str(), 0555), 0);
        for (SweepFile kind : {SweepFile::Csv, SweepFile::Png}) {
            const QString path = QString::fromStdString((folder / "sweep").string());
            const testsupport::ChildOutcome outcome = testsupport::RunInChild(
                [&] { return afm::SaveSweep(snapshot, kind, path).toStdString(); }, testsupport::ChildIdentity::Unprivileged);
            if (outcome.status == testsupport::ChildOutcome::Status::CannotDropPrivileges) QSKIP("cannot drop root");
            QCOMPARE(outcome.status, testsupport::ChildOutcome::Status::Finished);
            QCOMPARE(QString::fromStdString(outcome.text), "Cannot write file " + path + ": Permission denied");
        }
        QCOMPARE(::chmod(folder.c_str(), 0755), 0);
        QVERIFY(std::filesystem::is_empty(folder));
    }
};

}  // namespace

QTEST_MAIN(SweepExportTest)
#include "sweep_export_test.moc"
