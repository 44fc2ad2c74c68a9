#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace rolmena {

// One document on a Qt printer: a system printer, or a PDF file. Painting
// begins with the first text, so that the paper size chosen before it holds
// for the first page. Positions are kept in the printer's device pixels.
class QtPrinter : public Printer {
  public:
    // A document for a printer of the system.
    explicit QtPrinter(const QPrinterInfo& printer);
    // A document written as a PDF file.
    explicit QtPrinter(const std::filesystem::path& pdfFile);
    // A document left unfinished is thrown away, not printed.
    ~QtPrinter() override;

    void SetPaperSize(PaperSize size) override;
    void ResetScale() override;
    void SetX(int twips) override;
    void SetY(int twips) override;
    void SetFontName(std::string_view name) override;
    void SetFontSize(double points) override;
    void SetBold(bool bold) override;
    void SetUnderline(bool underline) override;
    void Print(std::string_view text) override;
    void EndLine() override;
    void KeepLineAsPageHeading() override;
    void EndDocument() override;

  private:
    // A font with its measures on this printer, made once for each face,
    // size and weight the document uses: a listing whose lines go from
    // normal to bold and back keeps both.
    struct MeasuredFont {
        QString name;
        double points;
        bool bold;
        QFont font;
        QFontMetricsF metrics;
    };
    // One text of a line, with everything needed to print it again.
    struct Piece {
        double x;
        std::shared_ptr<const MeasuredFont> font;
        bool underline;
        QString text;
    };
    struct Line {
        std::vector<Piece> pieces;
        double spacing = 0;
    };

    QtPrinter(std::unique_ptr<QPrinter> printer, std::string failureMessage);
    double FromTwips(int twips) const;
    QFont CurrentFont() const;
    const std::shared_ptr<const MeasuredFont>& Font();
    void BeginPainting();
    void NewPage();
    // Draws the piece with its top at y; returns its advance.
    double Draw(const Piece& piece, double y);

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    std::string failureMessage_;

    QString fontName_;
    double fontPoints_ = 10;
    bool bold_ = false;
    bool underline_ = false;
    std::shared_ptr<const MeasuredFont> font_;  // of the settings above; none once they change
    std::vector<std::shared_ptr<const MeasuredFont>> fonts_;  // every one made so far

    double x_ = 0;
    double y_ = 0;
    std::optional<double> firstY_;
    Line line_;  // what has been printed on the current line
    Line lastLine_;
    Line pageHeading_;
};

class QtPrintDevices : public PrintDevices {
  public:
    std::unique_ptr<Printer> DefaultPrinter() override;
    std::unique_ptr<Printer> PdfFile(const std::filesystem::path& file) override;
};

}  // namespace rolmena
