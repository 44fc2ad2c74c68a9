#include <gtest/gtest.h>

#include <QPrinterInfo>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/print_listing.h"
#include "core/win1252.h"
#include "platform/qt/qt_printer.h"
#include "print/pdf_reading.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;
using testing::ListingLine;
using testing::PdfTextLines;

// Whether the printer is a queue that writes PDF files with cups-pdf: the one
// scripts/start-print-queue.sh makes, or any on the cups-pdf backend.
bool IsCupsPdfQueue(const QPrinterInfo& printer) {
    if (printer.isNull()) {
        return false;
    }
    const std::string name = printer.printerName().toStdString();
    return name == "Rolmena-PDF" ||
           testing::OutputOf("lpstat", {"-v", name}).find(": cups-pdf:") != std::string::npos;
}

// Where cups-pdf puts its files: as the script announces, else as its
// configuration says.
fs::path CupsPdfDirectory() {
    if (const char* dir = std::getenv("ROLMENA_CUPS_PDF_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    std::ifstream conf("/etc/cups/cups-pdf.conf");
    const std::regex outLine(R"(^\s*Out\s+(\S+)\s*$)");
    std::string dir = "${HOME}/PDF";  // cups-pdf's own default
    for (std::string line; std::getline(conf, line);) {
        if (std::smatch match; std::regex_match(line, match, outLine)) {
            dir = match[1];
        }
    }
    for (const auto& [variable, value] :
         {std::pair{"${HOME}", std::getenv("HOME")}, std::pair{"${USER}", std::getenv("USER")}}) {
        if (const auto at = dir.find(variable); at != std::string::npos && value != nullptr) {
            dir.replace(at, std::string_view(variable).size(), value);
        }
    }
    return dir;
}

using FileTimes = std::map<fs::path, fs::file_time_type>;

FileTimes PdfFiles(const fs::path& dir) {
    FileTimes files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().extension() == ".pdf") {
            files[entry.path()] = entry.last_write_time(error);
        }
    }
    return files;
}

TEST(PrintQueue, AListingPrintedOnTheDefaultPrinterComesOutOfTheQueue) {
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!IsCupsPdfQueue(defaultPrinter)) {
        GTEST_SKIP() << "SKIPPED: no CUPS PDF print queue is the default printer";
    }
    const fs::path dir = CupsPdfDirectory();
    const FileTimes before = PdfFiles(dir);

    // A name no earlier document can have, to know this document among others.
    const std::string owner = "Impressão " + std::to_string(std::random_device()());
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

    // The queue works on its own time: wait for a new file with this owner, a
    // file half written reads as nothing and is looked at again.
    const std::string ownerLine = "Programação de: " + owner;
    std::vector<std::string> lines;
    fs::path found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (found.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const auto& [file, time] : PdfFiles(dir)) {
            const auto earlier = before.find(file);
            if (earlier != before.end() && earlier->second == time) {
                continue;
            }
            lines = PdfTextLines(file);
            if (std::find(lines.begin(), lines.end(), ownerLine) != lines.end()) {
                found = file;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_FALSE(found.empty()) << "no PDF with \"" << ownerLine << "\" appeared in " << dir
                                << " within 60 seconds";

    const std::vector<std::string> expected = {
        ownerLine,
        "Data: 13/12/2026",
        "Data Hora Ch Programas",
        "Fev 14 Sex - 20:00 - 13 - Novela das Oito",
        "15 SÁB - 18:15 - 32 - JORNAL DA NOITE",
        "15 Sáb - 21:30 - 0 - Ação e Coração",
    };
    EXPECT_EQ(lines, expected);
    std::error_code ignored;
    fs::remove(found, ignored);
}

}  // namespace
}  // namespace rolmena
