#pragma once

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
    // Sends the document to the printer.
    virtual void EndDocument() = 0;
};

}  // namespace rolmena
