/*
 * Implements the PDF reading helpers by running the poppler tools pdftotext, pdfinfo and pdftoppm
 * as child processes and parsing what they print. Run is the shared path for all three, and any
 * failed run yields empty output. Callers therefore get an empty list or 0 instead of an
 * exception. ListingLine builds the Windows-1252 lines the print tests feed to the listing.
 */
#include "print/pdf_reading.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <sstream>

#include "core/win1252.h"

namespace rolmena::testing {

namespace {

QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// A bound of 0 or less is left out, so the tool uses its own default; (0,0) gives no flags, (3,3)
// gives -f 3 -l 3.
QStringList PageRange(int firstPage, int lastPage) {
    QStringList range;
    if (firstPage > 0) {
        range << "-f" << QString::number(firstPage);
    }
    if (lastPage > 0) {
        range << "-l" << QString::number(lastPage);
    }
    return range;
}

// Waits up to 60 seconds; a timeout, crash or nonzero exit returns an empty array, which each
// caller reads as no text, no pages or no image.
QByteArray Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return {};
    }
    return process.readAllStandardOutput();
}

}  // namespace

std::vector<std::string> PdfTextLines(const std::filesystem::path& pdf, int firstPage,
                                      int lastPage) {
    const QStringList arguments = QStringList{"-layout", "-enc", "UTF-8"}
                                  << PageRange(firstPage, lastPage) << ToQString(pdf) << "-";
    const QString text = QString::fromUtf8(Run("pdftotext", arguments));
    std::vector<std::string> lines;
    // pdftotext separates pages with form feeds, so these split lines just as newlines do.
    static const QRegularExpression kLineBreak("[\r\n\f]");
    for (const QString& line : text.split(kLineBreak)) {
        const QString simplified = line.simplified();
        if (!simplified.isEmpty()) {
            lines.push_back(simplified.toStdString());
        }
    }
    return lines;
}

int PdfPageCount(const std::filesystem::path& pdf) {
    const QString info = QString::fromUtf8(Run("pdfinfo", {ToQString(pdf)}));
    static const QRegularExpression kPages("^Pages:\\s+(\\d+)\\s*$",
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = kPages.match(info);
    // A missing Pages line, including the empty output of a failed run, gives 0.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

int LongestDarkRunInPoints(const std::filesystem::path& pdf, int page) {
    // A plain grey map: "P5 width height 255", one whitespace, then the bytes.
    const QByteArray image = Run(
        "pdftoppm", QStringList{"-gray", "-r", "72"} << PageRange(page, page) << ToQString(pdf));
    // The header fits well inside the first 64 bytes, and the stream extraction skips the
    // whitespace between its fields.
    std::istringstream header(image.left(64).toStdString());
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    header >> magic >> width >> height >> maximum;
    if (magic != "P5" || width <= 0 || height <= 0) {
        return 0;
    }
    // tellg stands just after the maximum's digits, and one more byte skips the single whitespace
    // ending the header; for example "P5\n612 792\n255\n" gives tellg 14 and pixels starting at
    // 15.
    const auto pixels = static_cast<qsizetype>(header.tellg()) + 1;
    // A short image returns 0 instead of reading past its data.
    if (image.size() < pixels + static_cast<qsizetype>(width) * height) {
        return 0;
    }
    int longest = 0;
    for (int row = 0; row < height; ++row) {
        int run = 0;
        for (int column = 0; column < width; ++column) {
            const auto value = static_cast<unsigned char>(image[pixels + row * width + column]);
            // Below 128 counts as dark, and any lighter pixel resets the run; runs restart on
            // every row. At 72 dpi one pixel is one point.
            run = value < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

std::string ListingLine(std::string_view opening, std::string_view programme,
                        std::string_view closing) {
    std::string line = win1252::FromUtf8Literal(opening) + win1252::FromUtf8Literal(programme);
    // resize pads or cuts opening plus programme to exactly 80 bytes, so the closing characters
    // always begin at column 80 whatever the programme's length.
    line.resize(80, ' ');
    return line + win1252::FromUtf8Literal(closing);
}

}  // namespace rolmena::testing
