#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QPrinterInfo>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/print_listing.h"
#include "core/win1252.h"
#include "platform/qt/qt_printer.h"
#include "print/pdf_reading.h"
#include "print/private_print_server.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;
using testing::ListingLine;
using testing::PdfTextLines;
using testing::PrivatePrintServer;

// Everything written into the pipe until its writer closes it; empty when
// nothing came within the time given.
std::string ReadPipe(int pipe, int milliseconds) {
    std::string bytes;
    bool writerSeen = false;
    for (;;) {
        pollfd ready{pipe, POLLIN, 0};
        // Waits for the backend; a finished job comes within seconds, so the
        // time given is a bound for a job that never comes, not a measure.
        if (::poll(&ready, 1, writerSeen ? -1 : milliseconds) <= 0) {
            return bytes;
        }
        char buffer[65536];
        const ssize_t count = ::read(pipe, buffer, sizeof buffer);
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
            writerSeen = true;
        } else if (count == 0) {
            return bytes;  // the writer closed the pipe: the whole document is in
        }
    }
}

// The listing goes through a real CUPS scheduler: the program finds the
// default printer, sends the job, and the scheduler hands it to the queue's
// backend. The scheduler is the test's own, so the machine's printers stay as
// they are.
TEST(PrintQueue, AListingPrintedOnTheDefaultPrinterComesOutOfTheQueue) {
    PrivatePrintServer server;
    if (!server.Start()) {
        if (::geteuid() == 0) {
            FAIL() << "the private print server must run as root: " << server.Problem();
        }
        GTEST_SKIP() << "SKIPPED: no private print server: " << server.Problem();
    }
    // This process asks no other print server, and no printer chosen in the
    // environment stands in for the server's default. The test runs in a
    // process of its own, so the print system has not been asked before.
    ::setenv("CUPS_SERVER", server.Socket().c_str(), 1);
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");
    ASSERT_EQ(QPrinterInfo::defaultPrinter().printerName().toStdString(),
              PrivatePrintServer::kQueue);

    // Opened before printing, so the backend's write finds a reader.
    const int pipe = ::open(server.Pipe().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(pipe, 0);

    const std::string owner = "Impressão na fila";
    QtPrintDevices devices;
    const std::unique_ptr<Printer> printer = devices.DefaultPrinter();
    ASSERT_NE(printer, nullptr);
    PrintListing(*printer, win1252::FromUtf8Literal(owner),
                 {
                     ListingLine("Fev 14 Sex  -  20:00  -  13  -  ", "Novela das Oito", "26SexN"),
                     ListingLine("FEV 15 SÁB  -  18:15  -  32  -  ", "JORNAL DA NOITE", "26SÁBE"),
                     ListingLine("Fev 15 Sáb  -  21:30  -   0  -  ", "Ação e Coração", "26SábN"),
                 },
                 "13/12/2026");

    const std::string document = ReadPipe(pipe, 120000);
    ::close(pipe);
    ASSERT_FALSE(document.empty()) << "the queue's backend wrote nothing";
    const testing::TempDir out;
    testing::WriteBytes(out.Path() / "printed.pdf", document);

    const std::vector<std::string> expected = {
        "Programação de: " + owner,
        "Data: 13/12/2026",
        "Data Hora Ch Programas",
        "Fev 14 Sex - 20:00 - 13 - Novela das Oito",
        "15 SÁB - 18:15 - 32 - JORNAL DA NOITE",
        "15 Sáb - 21:30 - 0 - Ação e Coração",
    };
    EXPECT_EQ(PdfTextLines(out.Path() / "printed.pdf"), expected);
}

}  // namespace
}  // namespace rolmena
