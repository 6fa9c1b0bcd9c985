// The main window against the simulated instrument, in real time: what the user sees after Connect.

#include "afm/ui/readout_text.h"
#include "common/atomic_file.h"
#include "control/ui/meter_dlg.h"
#include "counter/ui/freq_dlg.h"
#include "hexedit/ui/hex_edit_widget.h"
#include "link/port_display.h"
#include "link/ui/select_port_dlg.h"
#include "programmer/ui/programmer_dlg.h"
#include "protocol/protocol.h"
#include "support/chip_catalogue.h"
#include "support/file_lines.h"
#include "support/pseudo_terminal.h"
#include "support/simulator_process.h"
#include "support/temp_folder.h"
#include "support/working_folder.h"
#include "support/ui/modal_driver.h"
#include "support/ui/page_action.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

namespace {

QImage Resource(int image) { return QPixmap(QString(":/meter/%1.png").arg(image)).toImage(); }

bool LampIsGreen(const QWidget& dialog, int id) {
    return dialog.findChild<QLabel*>(QString::number(id))->pixmap().toImage() == Resource(148);
}

// The frequency text on the digit display, read back from its pictures (positions 9 to 1).
QString DisplayedText(const QWidget& page) {
    QString text;
    for (int position = 9; position >= 1; --position) {
        const QImage shown = page.findChild<QLabel*>(QString::number(1045 + position))->pixmap().toImage();
        for (int image = 191; image <= 202; ++image) {
            if (shown == Resource(image)) text += image == 191 ? '.' : image == 202 ? '-' : QChar('0' + image - 192);
        }
    }
    return text;
}

// The frequency of the maximum in the AFM page's right-hand readout ("F:703210 Hz" on its second line).
long MaximumHz(const QWidget& page) {
    const QStringList lines = page.findChild<afm::CReadoutText*>("1044")->Text().split('\n');
    return lines.size() > 1 ? lines[1].mid(2).chopped(3).toLong() : -1;
}

std::string Counting(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

// A line of the counter's log that marks a pause: a time and no values.
bool IsPauseMark(const std::string& line) {
    return QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,,,,$)")
        .match(QString::fromStdString(line))
        .hasMatch();
}

QByteArray SpanBytes(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

class MeterDlgE2eTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_folder;

    // Starts the simulator and gives settings that point at it.
    settings::CProfile Connectable(testsupport::CSimulatorProcess& simulator, QString* device = nullptr,
                                   const std::string& moreSettings = "") {
        const std::optional<std::string> path = simulator.ReadLine();
        if (!path) return settings::CProfile(m_folder / "none.ini");
        if (device) *device = QString::fromStdString(*path);
        const auto file = m_folder / "meter.ini";
        (void)fileio::WriteFileAtomically(file, "[COM Setting]\nPort=" + *path + "\n" + moreSettings);
        return settings::CProfile(file);
    }

    // The PROG page of a connected window, its catalogue holding a 256-byte I2C chip as the second sorted
    // name, the one fresh settings choose.
    programmer::CProgrammerDlg& ProgPage(control::CMeterDlg& dialog,
                                         const std::vector<testsupport::CatalogueChip>& chips = {{"24C01", 128},
                                                                                                  {"24C02", 256}}) {
        if (!testsupport::WriteCatalogue(m_folder.Path(), chips)) qFatal("no catalogue");
        const testsupport::CWorkingFolder working(m_folder.Path());
        dialog.show();
        dialog.OnConnect();
        dialog.SelectPage(control::PAGE_PROG);
        return *qobject_cast<programmer::CProgrammerDlg*>(dialog.PageWidget());
    }

private slots:
    // Find instrument asks the listed devices while the dialog stays live, and lists the two that answered,
    // by name, for the user to choose; the one chosen is taken by its by-id name.
    void findInstrumentListsTheInstrumentsThatAnswered() {
        const std::string link = (m_folder / "usb-Sim_A-if00").string();
        testsupport::CSimulatorProcess first({"--identity", "SIM A", "--link", link});
        testsupport::CSimulatorProcess second({"--identity", "SIM B"});
        QVERIFY(first.ReadLine() && first.Started());
        const std::optional<std::string> secondDevice = second.ReadLine();
        QVERIFY(secondDevice);
        testing_support::PseudoTerminal silent;
        commlink::CSelectPort dialog(nullptr, {{link, "usb-Sim_A-if00", "pts/1", ""},
                                               {silent.Device(), "", "pts", ""},
                                               {*secondDevice, "", "pts", ""}});
        dialog.m_LineSettings.m_CommConfig.BaudRate = 115200;
        dialog.m_LineSettings.m_CommConfig.ByteSize = 8;
        dialog.show();
        auto* list = dialog.findChild<QListWidget*>("1024");
        auto* find = dialog.findChild<QPushButton*>("1026");
        auto* status = dialog.findChild<QLabel*>("1027");
        QTest::mouseClick(find, Qt::LeftButton);
        QVERIFY(!find->isEnabled());
        QVERIFY2(status->text().startsWith("Asking"), qPrintable(status->text()));
        QTRY_VERIFY_WITH_TIMEOUT(find->isEnabled(), 10000);
        QCOMPARE(status->text(), QString("2 instruments found on 3 devices (1 without answer)"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QString("SIM A on usb-Sim_A-if00 (pts/1)"));
        QCOMPARE(list->item(1)->text(), QString::fromStdString("SIM B on " + *secondDevice));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        dialog.findChild<QPushButton*>("1")->click();
        QCOMPARE(dialog.m_strDevice, link);
    }

    void connectShowsThePortThenTheIdentification() {
        testsupport::CSimulatorProcess simulator({"--identity", "BENCH 2"});
        QString device;
        control::CMeterDlg dialog(Connectable(simulator, &device));
        dialog.show();
        dialog.OnConnect();
        QCOMPARE(dialog.StatusText(), device + "\n115200\n8 bit");
        QVERIFY(LampIsGreen(dialog, 1014));
        QVERIFY(!dialog.findChild<QWidget*>("1009")->isEnabled());
        QTRY_COMPARE(dialog.StatusText(), device + "\n115200\n8 bit\nBENCH 2");
        QVERIFY(LampIsGreen(dialog, 1015));
        QCOMPARE(dialog.Engine().GetState(), control::State::Idle);
    }

    // Two seconds for the hello, 1.2 s of quiet line and two seconds for the hello said again.
    void silentInstrumentGivesNoDeviceAfterItsSecondHello() {
        testsupport::CSimulatorProcess simulator({"--fault", "hello:silent"});
        QString device;
        control::CMeterDlg dialog(Connectable(simulator, &device));
        dialog.show();
        QElapsedTimer clock;
        clock.start();
        dialog.OnConnect();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().startsWith("No device"), 8000);
        QVERIFY(clock.elapsed() >= 5190);
        // "No device" alone named neither the port nor what to check.
        const QString port = QString::fromStdString(commlink::ShortPortName(device.toStdString()));
        QVERIFY2(dialog.StatusText().startsWith("No device\n\nNo answer on " + port + ". Check the cable"),
                 qPrintable(dialog.StatusText()));
        QVERIFY(!LampIsGreen(dialog, 1014));
        QVERIFY(!LampIsGreen(dialog, 1015));
        QVERIFY(dialog.findChild<QWidget*>("1009")->isEnabled());
    }

    // Connect pressed again at many moments of a running cycle, a 10 ms count and a sweep on a paced line (a
    // block takes about 90 ms to arrive): the exchange in flight ends first and its bytes are never taken
    // as the hello's acknowledgement, so every press ends connected with the cycle running again.
    void connectDuringACycleAlwaysEndsConnected_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("readState");
        QTest::addColumn<int>("spread");  // milliseconds over which the presses are spread in the cycle
        QTest::newRow("10 ms count") << int(control::PAGE_FREQ) << int(control::State::CounterRead) << 13;
        QTest::newRow("sweep") << int(control::PAGE_AFM) << int(control::State::SweepRead) << 97;
    }
    void connectDuringACycleAlwaysEndsConnected() {
        QFETCH(int, page);
        QFETCH(int, readState);
        QFETCH(int, spread);
        testsupport::CSimulatorProcess simulator({"--input-hz", "1000000", "--baud", "115200"});
        control::CMeterDlg dialog(Connectable(simulator, nullptr,
                                              "[Counter]\nDevider=3\n[Afm]\nGenerator=30000000\nRFCLK=1\n"));
        dialog.show();
        dialog.SelectPage(static_cast<control::MeterPage>(page));
        // How often the cycle enters its reading state within `milliseconds`, or -1 once the link is dropped.
        const auto reads = [&](int milliseconds) {
            int entered = 0;
            auto last = dialog.Engine().GetState();
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < milliseconds) {
                QTest::qWait(1);
                if (dialog.StatusText().startsWith("No device")) return -1;
                const control::State now = dialog.Engine().GetState();
                if (now == static_cast<control::State>(readState) && last != now) ++entered;
                last = now;
            }
            return entered;
        };
        dialog.OnConnect();
        QVERIFY(reads(2000) >= 3);
        for (int press = 0; press < 24; ++press) {
            QTest::qWait(press * 37 % spread);  // another moment of the cycle each time
            dialog.OnConnect();
            const int after = reads(1500);
            QVERIFY2(after >= 3, qPrintable(QString("press %1: %2").arg(press).arg(after < 0 ? "No device" : "the link froze")));
            QVERIFY(LampIsGreen(dialog, 1014));
            QVERIFY(dialog.StatusText().endsWith("SIM 1.0"));
        }
    }

    // The instrument's device goes away while the link is idle (an adapter pulled between measurements): the
    // link is lost at once, as in a cycle, and the page chosen meanwhile says so.
    void deviceGoneWhileIdleLosesTheLink() {
        testsupport::CSimulatorProcess simulator({});
        control::CMeterDlg dialog(Connectable(simulator));
        dialog.show();
        dialog.OnConnect();
        QTRY_VERIFY(dialog.StatusText().endsWith("SIM 1.0"));
        QCOMPARE(dialog.Engine().GetState(), control::State::Idle);
        dialog.SelectPage(control::PAGE_FREQ);
        QCOMPARE(dialog.Engine().GetState(), control::State::Idle);  // a page chosen while idle starts nothing
        const auto notice = [&] { return dialog.PageWidget()->findChild<QLabel*>("readingNotice")->text(); };
        QVERIFY(LampIsGreen(dialog, 1014));
        QCOMPARE(notice(), QString("Link up, idle. Press Connect to measure."));

        QVERIFY(simulator.Stop(SIGTERM).has_value());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().startsWith("No device"), 2000);
        QVERIFY2(dialog.StatusText().contains("went away"), qPrintable(dialog.StatusText()));
        QVERIFY(!LampIsGreen(dialog, 1014));
        QVERIFY(!LampIsGreen(dialog, 1015));
        QVERIFY(dialog.findChild<QWidget*>("1009")->isEnabled());
        QCOMPARE(notice(), QString("No count: the link is lost. Press Connect to try again."));
    }

    // The simulated band-pass filter peaks at 1 MHz. The AFM page's sweep from 900 kHz, 200 kHz wide, reaches
    // the instrument, and its blocks come back onto the page's readouts.
    void afmPageShowsTheSweepOfItsBytes() {
        const std::string transcript = (m_folder / "afm-transcript.txt").string();
        testsupport::CSimulatorProcess simulator({"--corner-hz", "1000000", "--q", "50", "--transcript", transcript});
        // With a 180 MHz clock: start word 21474836, step word 9338.
        control::CMeterDlg dialog(Connectable(simulator, nullptr,
                                              "[Afm]\nGenerator=30000000\nRFCLK=1\nAfmFreq1=1\nAfmFreq2=71\n"
                                              "AfmFreq3=174\nAfmFreq4=20\nFreqDev1=0\nFreqDev2=36\nFreqDev3=122\n"));
        dialog.show();
        dialog.SelectPage(control::PAGE_AFM);
        dialog.OnConnect();
        // 200 kHz over 512 points is 391 Hz a point; the filter's top reads full level within about 300 Hz.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(MaximumHz(*dialog.PageWidget()) - 1'000'000) <= 1000, 5000);

        // On the wire: the start word least significant byte first, the multiplier byte, then the step word
        // least significant byte first.
        QByteArray sent;
        QFile log(QString::fromStdString(transcript));
        QVERIFY(log.open(QIODevice::ReadOnly));
        for (const QByteArray& line : log.readAll().split('\n')) {
            const int at = line.indexOf("PC>SIM");
            if (at < 0) continue;
            for (const QByteArray& hex : line.mid(at + 6).simplified().split(' ')) sent.append(char(hex.toInt(nullptr, 16)));
        }
        QVERIFY(sent.contains(QByteArray::fromHex("8614ae4701017a2400")));
    }

    // 1 MHz at the input, every gate and both inputs; gate times scaled down a hundredfold.
    void counterPageShowsTheInputFrequency() {
        testsupport::CSimulatorProcess simulator({"--input-hz", "1000000", "--time-scale", "0.01"});
        control::CMeterDlg dialog(Connectable(simulator));
        dialog.show();
        dialog.SelectPage(control::PAGE_FREQ);
        dialog.OnConnect();
        const struct {
            int lampId;
            int inputLampId;
            const char* text;
        } readings[] = {
            {1027, 1035, "1000000.0"}, {1029, 1035, "1000000"}, {1031, 1035, "1000.00"}, {1033, 1035, "1000.0"},
            {1027, 1037, "1000000"},   {1029, 1037, "1000000"}, {1031, 1037, "1000.0"},  {1033, 1037, "1000"},
        };
        for (const auto& reading : readings) {
            QTest::mouseClick(dialog.PageWidget()->findChild<QWidget*>(QString::number(reading.lampId)), Qt::LeftButton);
            QTest::mouseClick(dialog.PageWidget()->findChild<QWidget*>(QString::number(reading.inputLampId)), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(DisplayedText(*dialog.PageWidget()), QString(reading.text), 5000);
        }
    }

    // A log and statistics started on FREQ outlive a look at AFM: leaving pauses them (one mark in the log
    // and no readings while away), coming back goes on in the same file and the same run, and only Stop
    // Logging ends the log. 1 MHz on the 1 s gate, scaled to a reading every 10 ms.
    void counterLogAndStatisticsGoOnAcrossAVisitToAfm() {
        testsupport::CSimulatorProcess simulator({"--input-hz", "1000000", "--time-scale", "0.01"});
        control::CMeterDlg dialog(Connectable(simulator, nullptr, "[Counter]\nDevider=1\n"));
        dialog.show();
        const auto press = [&dialog](int id) {
            qobject_cast<QAbstractButton*>(dialog.findChild<QWidget*>(QString::number(id)))->click();
        };
        const auto page = [&dialog] { return qobject_cast<counter::CFreqDlg*>(dialog.PageWidget()); };
        const auto path = m_folder / "visit.csv";
        const auto lines = [&path] { return testsupport::FileLines(path); };
        const std::string reading = ",1,1,1000000,1000000";
        press(1004);
        dialog.OnConnect();
        page()->SetFileChooser([&] { return QString::fromStdString(path.string()); });
        support::PageAction(*page(), "&Log...")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(lines().size() >= 6, 5000);

        press(1003);
        const std::vector<std::string> away = lines();
        QVERIFY2(IsPauseMark(away.back()), away.back().c_str());
        QCOMPARE(dialog.Counter().Series().Statistics().Count(), away.size() - 2);
        QTest::qWait(300);  // some thirty readings, were the counter still read
        QCOMPARE(lines(), away);

        press(1004);
        QVERIFY(page()->IsLogging());
        QTRY_VERIFY_WITH_TIMEOUT(lines().size() >= away.size() + 5, 5000);
        support::PageAction(*page(), "Stop &Logging")->trigger();
        const std::vector<std::string> ended = lines();
        const counter::CReadingStatistics& statistics = page()->Series().Statistics();
        QCOMPARE(statistics.Count(), ended.size() - 2);
        QCOMPARE(*statistics.Mean(), 1000000.0);
        QCOMPARE(ended[0], std::string(counter::LOG_COLUMNS));
        for (std::size_t i = 1; i < ended.size(); ++i) {
            if (i == away.size() - 1) continue;  // the pause mark
            QVERIFY2(ended[i].ends_with(reading), ended[i].c_str());
        }
        const std::uint64_t counted = statistics.Count();
        QTRY_VERIFY_WITH_TIMEOUT(page()->Series().Statistics().Count() >= counted + 5, 5000);
        QCOMPARE(lines(), ended);
        QVERIFY(support::PageAction(*page(), "&Log...")->isVisible());
    }

    // READ shows the chip's bytes; a byte typed into the view goes to the chip with WRITE, whose verify
    // says so once.
    void progPageReadsAndWritesTheChip() {
        const auto image = m_folder / "chip.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, Counting(256)));
        testsupport::CSimulatorProcess simulator({"--chip-image", image.string()});
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        support::ModalDriver driver;

        page.OnRead();
        QTRY_COMPARE_WITH_TIMEOUT(driver.Texts(), QStringList{"Read chip OK"}, 5000);
        QCOMPARE(SpanBytes(page.HexView().Data()), QByteArray::fromStdString(Counting(256)));

        page.HexView().setFocus();
        QTest::keyClicks(&page.HexView(), "5a");
        page.OnWrite();
        QTRY_COMPARE_WITH_TIMEOUT(driver.Texts(), (QStringList{"Read chip OK", "Verify chip OK"}), 10000);
        std::string expected = Counting(256);
        expected[0] = '\x5A';
        QCOMPARE(fileio::ReadWholeFile(image).value_or(""), expected);
        QTest::qWait(100);
        QCOMPARE(driver.boxes.size(), 2);
    }

    // Bytes typed over the chip's, the last one taken back with Ctrl+Z before WRITE: the chip holds the image
    // as the undo left it, the byte taken back as it was read.
    void progPageWritesTheImageAsUndoLeftIt() {
        const auto image = m_folder / "undo.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, Counting(256)));
        testsupport::CSimulatorProcess simulator({"--chip-image", image.string()});
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        support::ModalDriver driver;
        page.OnRead();
        QTRY_COMPARE_WITH_TIMEOUT(driver.Texts(), QStringList{"Read chip OK"}, 5000);

        page.HexView().setFocus();
        QTest::keyClicks(&page.HexView(), "5ac3");
        QTest::keyClick(&page.HexView(), Qt::Key_Z, Qt::ControlModifier);
        page.OnWrite();
        QTRY_COMPARE_WITH_TIMEOUT(driver.Texts(), (QStringList{"Read chip OK", "Verify chip OK"}), 10000);
        std::string expected = Counting(256);
        expected[0] = '\x5A';
        QCOMPARE(fileio::ReadWholeFile(image).value_or(""), expected);
        QVERIFY(!dialog.ChipImage().Changed());
    }

    // An impatient user: READ pressed again at moments of a read on the paced line; each read still ends
    // in one "Read chip OK" and the link stays up.
    void progPageReadPressedTwiceReadsOnce() {
        const auto image = m_folder / "twice.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, Counting(256)));
        testsupport::CSimulatorProcess simulator({"--chip-image", image.string(), "--baud", "115200"});
        QString device;
        control::CMeterDlg dialog(Connectable(simulator, &device));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        support::ModalDriver driver;
        for (int delay : {0, 2, 10, 20}) {
            driver.boxes.clear();
            page.OnRead();
            QTest::qWait(delay);
            page.OnRead();
            QTRY_COMPARE_WITH_TIMEOUT(driver.Texts(), QStringList{"Read chip OK"}, 5000);
            QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
            QTest::qWait(50);
            QCOMPARE(driver.boxes.size(), 1);
            QVERIFY(dialog.StatusText().startsWith(device));
        }
    }

    // The adapter pulled, or the chip going quiet, in the middle of a read or a write: "No device", the
    // window usable again (a write's progress window closed), and an abandoned read leaves the image alone.
    void progPageSurvivesALostChip_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("write");
        QTest::newRow("read, device gone") << "chip-read:vanish" << false;
        QTest::newRow("read, cut short") << "chip-read:short" << false;
        QTest::newRow("write, device gone") << "chip-write:vanish" << true;
    }
    void progPageSurvivesALostChip() {
        QFETCH(QString, fault);
        QFETCH(bool, write);
        const auto image = m_folder / "lost.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, Counting(256)));
        testsupport::CSimulatorProcess simulator(
            {"--chip-image", image.string(), "--baud", "115200", "--fault", fault.toStdString()});
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        support::ModalDriver driver;
        const QByteArray before = SpanBytes(page.ChipBuffer());
        write ? page.OnWrite() : page.OnRead();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().startsWith("No device"), 5000);
        QTRY_VERIFY(dialog.isEnabled());
        QVERIFY(!dialog.Progress().isVisible());
        QCOMPARE(SpanBytes(page.ChipBuffer()), before);
        QVERIFY(driver.boxes.isEmpty());
    }

    // BLANK CHECK and COMPARE read the chip through the state machine and say what they found, a blank chip
    // and then a written one, and the image stays what the user had; a verify of an image that differs from
    // the chip in three bytes says so under its message.
    void progPageChecksTheChip() {
        const auto image = m_folder / "check.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, std::string(256, '\xFF')));
        testsupport::CSimulatorProcess simulator({"--chip-image", image.string()});
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        support::ModalDriver driver;
        const QByteArray zeros(256, '\0');

        page.OnBlankCheck();
        QTRY_COMPARE_WITH_TIMEOUT(driver.Texts(), QStringList{"The chip is blank: all its 256 bytes are 0xFF."}, 5000);
        QCOMPARE(SpanBytes(page.ChipBuffer()), zeros);
        page.OnCompare();
        QTRY_COMPARE_WITH_TIMEOUT(driver.boxes.size(), 2, 5000);
        QCOMPARE(driver.boxes.back().text, QString("The chip differs from the image in 256 bytes, at 0000, 0001, 0002, "
                                                   "0003, 0004, 0005, 0006, 0007 and 248 more."));
        QCOMPARE(SpanBytes(page.ChipBuffer()), zeros);

        const std::string written = Counting(256);
        page.HexView().SetData(reinterpret_cast<const std::uint8_t*>(written.data()), 256, true);
        page.OnWrite();
        QTRY_COMPARE_WITH_TIMEOUT(driver.boxes.size(), 3, 10000);
        QCOMPARE(driver.boxes.back().text, QString("Verify chip OK"));

        page.OnBlankCheck();
        QTRY_COMPARE_WITH_TIMEOUT(driver.boxes.size(), 4, 5000);
        // One byte of the counting image is 0xFF: 36 * 7 + 3.
        QCOMPARE(driver.boxes.back().text,
                 QString("The chip is not blank: 255 bytes of 256 are not 0xFF, the first at address 0000."));
        std::string edited = written;
        for (const int offset : {0x10, 0x11, 0xC0}) edited[offset] = '\x00';
        page.HexView().SetData(reinterpret_cast<const std::uint8_t*>(edited.data()), 256, true);
        page.OnCompare();
        QTRY_COMPARE_WITH_TIMEOUT(driver.boxes.size(), 5, 5000);
        QCOMPARE(driver.boxes.back().text, QString("The chip differs from the image in 3 bytes, at 0010, 0011 and 00C0."));
        QCOMPARE(SpanBytes(page.ChipBuffer()), QByteArray::fromStdString(edited));
        QCOMPARE(SpanBytes(page.HexView().Data()), QByteArray::fromStdString(edited));

        page.OnVerify();
        QTRY_COMPARE_WITH_TIMEOUT(driver.boxes.size(), 6, 5000);
        // Byte 0x10 of the counting image is 16 * 7 + 3.
        QCOMPARE(driver.boxes.back().text, QString("Verify error in addr: 000010: 0x00 <-> 0x73"));
        QCOMPARE(driver.boxes.back().detail, QString("3 bytes differ in all."));
        QCOMPARE(fileio::ReadWholeFile(image).value_or(""), written);
        QVERIFY(!dialog.StatusText().startsWith("No device"));
    }

    // A check whose read is cut off by a pulled adapter reports nothing and leaves the image alone.
    void progPageCheckOnALostChipSaysNothing() {
        const auto image = m_folder / "lostcheck.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, std::string(256, '\xFF')));
        testsupport::CSimulatorProcess simulator(
            {"--chip-image", image.string(), "--baud", "115200", "--fault", "chip-read:vanish"});
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        support::ModalDriver driver;
        const QByteArray before = SpanBytes(page.ChipBuffer());
        page.OnBlankCheck();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().startsWith("No device"), 5000);
        QTRY_VERIFY(dialog.isEnabled());
        QCOMPARE(SpanBytes(page.ChipBuffer()), before);
        QTest::qWait(100);
        QVERIFY(driver.boxes.isEmpty());
    }

    // The user leaves the page while a check reads the chip on the paced line: the check ends without a word,
    // the counter page takes over the link, and a new PROG page shows the image as it was.
    void progPageLeftDuringACheckSaysNothing() {
        const auto image = m_folder / "leftcheck.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, std::string(256, '\xFF')));
        testsupport::CSimulatorProcess simulator(
            {"--chip-image", image.string(), "--baud", "115200", "--input-hz", "1000000", "--time-scale", "0.01"});
        control::CMeterDlg dialog(Connectable(simulator, nullptr, "[Counter]\nDevider=3\n"));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        support::ModalDriver driver;
        page.OnCompare();
        QTest::qWait(5);
        dialog.SelectPage(control::PAGE_FREQ);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Engine().GetState(), control::State::CounterRead, 5000);
        const testsupport::CWorkingFolder working(m_folder.Path());
        dialog.SelectPage(control::PAGE_PROG);
        auto* fresh = qobject_cast<programmer::CProgrammerDlg*>(dialog.PageWidget());
        QCOMPARE(SpanBytes(fresh->ChipBuffer()), QByteArray(256, '\0'));
        QTest::qWait(200);
        QVERIFY(driver.boxes.isEmpty());
        QVERIFY(!dialog.StatusText().startsWith("No device"));
    }

    // A verify whose chip read comes late: meanwhile the chip box is greyed, typing and LOAD are refused,
    // and the verify ends on the image the user had, which stays the image.
    void progPageKeepsTheImageWhileAVerifyReads() {
        const auto image = m_folder / "late.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, Counting(256)));
        QVERIFY(!fileio::WriteFileAtomically(m_folder / "other.bin", std::string(256, '\x77')));
        testsupport::CSimulatorProcess simulator(
            {"--chip-image", image.string(), "--fault", "chip-read:late=1000,skip=1"});
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        int filesChosen = 0;
        page.SetFileChooser([&](programmer::CProgrammerDlg::FileDialog) {
            ++filesChosen;
            return QString::fromStdString((m_folder / "other.bin").string());
        });
        support::ModalDriver driver;
        page.OnRead();
        QTRY_COMPARE_WITH_TIMEOUT(driver.Texts(), QStringList{"Read chip OK"}, 5000);

        auto* chipBox = page.findChild<QWidget*>(QString::number(programmer::ID_CHIP));
        QTest::mouseClick(page.findChild<QWidget*>(QString::number(programmer::ID_VERIFY)), Qt::LeftButton);
        QTRY_VERIFY(!chipBox->isEnabled());
        page.HexView().setFocus();
        QTest::keyClicks(&page.HexView(), "12");
        QTest::mouseClick(page.findChild<QWidget*>(QString::number(programmer::ID_LOAD)), Qt::LeftButton);
        QCOMPARE(filesChosen, 0);
        QCOMPARE(SpanBytes(page.HexView().Data()), QByteArray::fromStdString(Counting(256)));

        QTRY_COMPARE_WITH_TIMEOUT(driver.Texts(), (QStringList{"Read chip OK", "Verify chip OK"}), 5000);
        QTRY_VERIFY(chipBox->isEnabled());
        QCOMPARE(SpanBytes(page.ChipBuffer()), QByteArray::fromStdString(Counting(256)));
        QCOMPARE(SpanBytes(page.HexView().Data()), QByteArray::fromStdString(Counting(256)));
    }

    // The close box during a firmware upgrade and during a chip write (both answered slowly) asks first,
    // saying what would be left half done: "Go Back" lets the upgrade end well, "Close" ends the window.
    void closingDuringATransferAsksFirst() {
        const auto image = m_folder / "slow.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, std::string(256, '\xFF')));
        const auto firmware = m_folder / "firmware.hex";
        QVERIFY(!fileio::WriteFileAtomically(firmware, ":0400000001020304F2\r\n:0400040005060708DE\r\n:00000001FF\r\n"));
        testsupport::CSimulatorProcess simulator(
            {"--chip-image", image.string(), "--fault", "chip-write:late=30", "--fault", "upgrade-sync:late=300"});
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        page.SetFileChooser([&](programmer::CProgrammerDlg::FileDialog) { return QString::fromStdString(firmware.string()); });
        support::ModalDriver driver;
        driver.answer = QMessageBox::No;
        page.OnUpgrade();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Progress().isVisible(), 5000);
        dialog.close();
        QTRY_COMPARE(driver.boxes.size(), 1);
        QVERIFY2(driver.boxes.front().text.startsWith("The instrument's firmware is being upgraded: "),
                 qPrintable(driver.boxes.front().text));
        QTRY_COMPARE_WITH_TIMEOUT(driver.boxes.size(), 2, 10000);
        QCOMPARE(driver.boxes.back().text, QString("Upgrade completed"));
        QVERIFY(dialog.isVisible());

        dialog.OnConnect();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Engine().GetState(), control::State::Idle, 5000);
        driver.answer = QMessageBox::Yes;
        page.OnWrite();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Progress().isVisible(), 5000);
        dialog.close();
        QTRY_COMPARE(driver.boxes.size(), 3);
        QVERIFY2(QRegularExpression("^The chip is being written: \\d+ of 256 bytes are sent\\. Closing now leaves "
                                    "the chip half written\\.")
                     .match(driver.boxes.back().text)
                     .hasMatch(),
                 qPrintable(driver.boxes.back().text));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 2000);
    }

    // A question left open while an upgrade goes on counts its lines with the progress window, line for line,
    // and goes once the transfer has ended: "Upgrade completed" never shows under a question that still
    // speaks of a transfer under way.
    void openCloseQuestionFollowsTheUpgrade() {
        std::string firmware;
        for (int record = 0; record < 8; ++record) {
            const int sum = 0x02 + record * 2 + 0x11 + 0x22;
            char line[32];
            std::snprintf(line, sizeof line, ":02%04X001122%02X\r\n", record * 2, (0x100 - (sum & 0xFF)) & 0xFF);
            firmware += line;
        }
        firmware += ":00000001FF\r\n";
        const auto file = m_folder / "eight.hex";
        QVERIFY(!fileio::WriteFileAtomically(file, firmware));
        testsupport::CSimulatorProcess simulator({"--fault", "upgrade-sync:late=120"});
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        page.SetFileChooser([&](programmer::CProgrammerDlg::FileDialog) { return QString::fromStdString(file.string()); });
        page.OnUpgrade();
        // Made as the progress window opens.
        const auto label = [&dialog] { return dialog.Progress().findChild<QLabel*>("1005"); };
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Progress().isVisible() && label()->text().endsWith("LINE 3"), 5000);
        dialog.close();
        QPointer<QMessageBox> question;
        QTRY_VERIFY((question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));

        const QRegularExpression shownLine("LINE (\\d+)$");
        const QRegularExpression askedLine("^The instrument's firmware is being upgraded: line (\\d+) of 9\\.");
        QStringList compared;
        QString ended;
        bool questionUnderTheEnd = true;
        // The message at the end opens in a loop of its own, inside the handler of the timer: answered from
        // there, the question left alone.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == question || !ended.isEmpty()) return;
            ended = box->text();
            questionUnderTheEnd = question && question->isVisible();
            QMetaObject::invokeMethod(box, [box] { box->buttons().front()->click(); }, Qt::QueuedConnection);
        });
        answer.start(5);
        QElapsedTimer clock;
        clock.start();
        while (ended.isEmpty() && clock.elapsed() < 10000) {
            QTest::qWait(5);
            if (question && dialog.Progress().isVisible()) {
                const QRegularExpressionMatch shown = shownLine.match(label()->text());
                QVERIFY2(shown.hasMatch(), qPrintable(label()->text()));
                if (!compared.contains(shown.captured(1))) compared << shown.captured(1);
                // The progress window names the line one ahead of those sent: past the last, all are sent.
                if (shown.captured(1).toInt() > 9) {
                    QVERIFY2(question->text().startsWith("The instrument's firmware is being upgraded: all 9 lines are "
                                                         "sent, and the loader is finishing."),
                             qPrintable(question->text()));
                    continue;
                }
                const QRegularExpressionMatch asked = askedLine.match(question->text());
                QVERIFY2(asked.hasMatch(), qPrintable(question->text()));
                QCOMPARE(asked.captured(1), shown.captured(1));
            }
        }
        QCOMPARE(ended, QString("Upgrade completed"));
        QVERIFY(!questionUnderTheEnd);
        QVERIFY2(compared.size() >= 3, qPrintable(compared.join(' ')));  // it followed the lines as they went
        QVERIFY(dialog.isVisible());
    }

    void progPageReportsAWriteProtectedChip() {
        const auto image = m_folder / "protected.bin";
        QVERIFY(!fileio::WriteFileAtomically(image, std::string(256, '\xFF')));
        testsupport::CSimulatorProcess simulator({"--chip-image", image.string(), "--chip-write-protected"});
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        support::ModalDriver driver;
        std::vector<std::uint8_t> edited(256, 0xFF);
        edited[0x42] = 0x00;
        edited[0x80] = 0x11;
        page.HexView().SetData(edited.data(), 256, true);
        page.OnWrite();
        QTRY_COMPARE_WITH_TIMEOUT(driver.Texts(), QStringList{"Verify error in addr: 000042: 0x00 <-> 0xFF"}, 10000);
        QCOMPARE(driver.boxes.front().icon, QMessageBox::Critical);
    }

    // Three records end to end; then the loader refusing a line; then files refused before anything goes
    // out. The simulator's transcript shows what reached the instrument.
    void progPageUpgradesTheFirmware_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        const QString good = ":0400000001020304F2\r\n:0400040005060708DE\r\n:00000001FF\r\n";
        QTest::newRow("three records") << good << QStringList{} << "Upgrade completed"
                                       << "No device\n\nThe device restarts with its new firmware. Press Connect to "
                                          "take it up again.";
        // The loader's line requests count as replies to the sync. The count is one ahead of the lines gone
        // out: the loader refusing the first line is noticed with the count at 2.
        QTest::newRow("refused first line") << good << QStringList{"--fault", "upgrade-sync:wrong-ack,skip=1,times=1"}
                                            << "Error Upgrade line 2" << "";
        QTest::newRow("refused second line") << good << QStringList{"--fault", "upgrade-sync:wrong-ack,skip=2,times=1"}
                                             << "Error Upgrade line 3" << "";
        const QString refused = "The firmware file %1 is not Intel HEX that the instrument can take: line %2. Nothing "
                                "was sent.";
        QTest::newRow("bad checksum on line 2")
            << ":0400000001020304F2\r\n:04000400050607081E\r\n:00000001FF\r\n" << QStringList{}
            << refused.arg("%1", "2: the checksum is 1E where the record's bytes need DE") << "";
        QTest::newRow("no end record") << ":0400000001020304F2\r\n:0400040005060708DE\r\n" << QStringList{}
                                       << refused.arg("%1", "3: the end record (:00000001FF) is missing") << "";
    }
    void progPageUpgradesTheFirmware() {
        QFETCH(QString, firmware);
        QFETCH(QStringList, faults);
        QFETCH(QString, message);
        QFETCH(QString, status);
        const auto transcript = m_folder / "transcript.txt";
        UpgradeOutcome outcome;
        Upgrade(firmware.toStdString(), faults, transcript, outcome);
        if (message.contains("%1")) message = message.arg(QString::fromStdString((m_folder / "firmware.hex").string()));
        QCOMPARE(outcome.messages, QStringList{message});
        if (!status.isEmpty()) QCOMPARE(outcome.status, status);
        QVERIFY(outcome.enabled);

        const QByteArray sent = SentToInstrument(transcript);
        const qsizetype upgrade = sent.indexOf(char(protocol::CMD_UPGRADE));
        if (message.startsWith("The firmware file")) {
            QCOMPARE(upgrade, qsizetype(-1));
        } else if (faults.isEmpty()) {
            // The file's bytes as they are, less the carriage returns that part the lines, up to the end
            // record: the line feed after it would open a line that the finished loader no longer asks for.
            QByteArray lines = firmware.toLatin1();
            lines.replace('\r', QByteArray());
            QCOMPARE(sent.mid(upgrade), QByteArray("\xAA\x55\x55\x55\x55") + lines.chopped(1));
        }
    }

    // Most toolchains end hex lines with a line feed alone. Such a file must reach the loader exactly as
    // its copy with carriage returns does: the same bytes in the same lines, each line on its request.
    void progPageSendsALineFeedFileAsItsCarriageReturnCopy() {
        const std::string lineFeeds = ":0400000001020304F2\n:0400040005060708DE\n:00000001FF\n";
        std::string carriageReturns;
        for (const char character : lineFeeds) carriageReturns += character == '\n' ? "\r\n" : std::string(1, character);
        QStringList exchanges[2];
        int run = 0;
        for (const std::string& firmware : {carriageReturns, lineFeeds}) {
            const auto transcript = m_folder / ("transcript-" + std::to_string(run) + ".txt");
            UpgradeOutcome outcome;
            Upgrade(firmware, {}, transcript, outcome);
            QCOMPARE(outcome.messages, QStringList{"Upgrade completed"});
            exchanges[run++] = Exchanges(transcript);
        }
        QVERIFY(exchanges[0].join(' ').contains("PC>SIM 0A 3A 30 34 30 30 30 34 30 30"));  // a later line's opening
        QCOMPARE(exchanges[1], exchanges[0]);
    }

private:
    struct UpgradeOutcome {
        QStringList messages;
        QString status;
        bool enabled = false;
    };

    // UPGRADE of `firmware` (written to firmware.hex) against a simulator started with `faults` and
    // logging to `transcript`, until the first message box.
    void Upgrade(const std::string& firmware, const QStringList& faults, const std::filesystem::path& transcript,
                 UpgradeOutcome& outcome) {
        const auto file = m_folder / "firmware.hex";
        QVERIFY(!fileio::WriteFileAtomically(file, firmware));
        std::vector<std::string> arguments{"--transcript", transcript.string()};
        for (const QString& fault : faults) arguments.push_back(fault.toStdString());
        testsupport::CSimulatorProcess simulator(arguments);
        control::CMeterDlg dialog(Connectable(simulator));
        programmer::CProgrammerDlg& page = ProgPage(dialog);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        page.SetFileChooser([&](programmer::CProgrammerDlg::FileDialog) { return QString::fromStdString(file.string()); });
        support::ModalDriver driver;
        page.OnUpgrade();
        QTRY_VERIFY_WITH_TIMEOUT(!driver.Texts().isEmpty(), 10000);
        outcome = {driver.Texts(), dialog.StatusText(), dialog.isEnabled()};
    }

    // The transcript without its times: each run of bytes in one direction as one entry, "PC>SIM 3A 30 ...".
    static QStringList Exchanges(const std::filesystem::path& transcript) {
        QFile log(QString::fromStdString(transcript.string()));
        if (!log.open(QIODevice::ReadOnly)) return {};
        QStringList exchanges;
        QString direction;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QStringList fields = QString::fromLatin1(line).simplified().split(' ');
            if (fields.size() < 3 || (fields[1] != "PC>SIM" && fields[1] != "SIM>PC")) continue;
            const QString bytes = fields.mid(2).join(' ');
            if (fields[1] == direction) {
                exchanges.back() += ' ' + bytes;
            } else {
                exchanges << fields[1] + ' ' + bytes;
                direction = fields[1];
            }
        }
        return exchanges;
    }

    // Every byte the transcript shows going from the PC to the simulator, in order.
    static QByteArray SentToInstrument(const std::filesystem::path& transcript) {
        QFile log(QString::fromStdString(transcript.string()));
        if (!log.open(QIODevice::ReadOnly)) return {};
        QByteArray bytes;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2 || fields[1] != "PC>SIM") continue;
            for (qsizetype at = 2; at < fields.size(); ++at) bytes.append(char(fields[at].toUInt(nullptr, 16)));
        }
        return bytes;
    }
};

}  // namespace

QTEST_MAIN(MeterDlgE2eTest)
#include "meter_dlg_e2e_test.moc"
