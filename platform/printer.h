#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace rolmena {

enum class PaperSize {
    A4 = 9,  // the printer's own code for A4
};

// One printed document, built by a sequence of operations. Positions are twips
// (1/1440 inch) from the top left corner of the printable area; texts are UTF-8.
// The printer goes on to a new page by itself when a line would pass the bottom.
class Printer {
  public:
    virtual ~Printer() = default;

    virtual void SetPaperSize(PaperSize size) = 0;
    // Back to the default coordinates: twips, origin at the top left corner.
    virtual void ResetScale() = 0;
    virtual void SetX(int twips) = 0;
    virtual void SetY(int twips) = 0;

    // Each font change applies to what is printed after it.
    virtual void SetFontName(std::string_view name) = 0;
    virtual void SetFontSize(double points) = 0;
    virtual void SetBold(bool bold) = 0;
    virtual void SetUnderline(bool underline) = 0;

    // Prints at the current position; the position moves on along the line.
    virtual void Print(std::string_view text) = 0;
    // x back to 0, y down by one line of the current font.
    virtual void EndLine() = 0;
    // The line just ended is printed again at the top of every later page, so
    // that a long document keeps its column heading on each page.
    virtual void KeepLineAsPageHeading() = 0;
    // Sends the document to the printer.
    virtual void EndDocument() = 0;
};

// A printer that cannot be reached, or a document that could not be sent or
// written. The message is UTF-8 and fit to show to the user.
class PrinterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where a document can go.
class PrintDevices {
  public:
    virtual ~PrintDevices() = default;

    // One document for the system's default printer; nullptr when the system
    // has no printer.
    virtual std::unique_ptr<Printer> DefaultPrinter() = 0;
    // One document written as a PDF file.
    virtual std::unique_ptr<Printer> PdfFile(const std::filesystem::path& file) = 0;
};

}  // namespace rolmena
