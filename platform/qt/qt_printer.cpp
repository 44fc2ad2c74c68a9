#include "platform/qt/qt_printer.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QStringList>

namespace rolmena {

namespace {

constexpr double kTwipsPerInch = 1440;

// Faces documents ask for that many systems lack, each with a face of the same
// letter widths, so that columns line up as they were laid out.
struct Substitute {
    const char* face;
    const char* sameMetrics;
    QFont::StyleHint hint;
};
constexpr Substitute kSubstitutes[] = {
    {"Courier New", "Liberation Mono", QFont::TypeWriter},
    {"Times New Roman", "Liberation Serif", QFont::Serif},
    {"Arial", "Liberation Sans", QFont::SansSerif},
};

std::string Utf8(const QString& text) {
    return text.toStdString();
}

QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

std::unique_ptr<QPrinter> PdfPrinter(const std::filesystem::path& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(ToQString(file));
    return printer;
}

}  // namespace

QtPrinter::QtPrinter(const QPrinterInfo& printer)
    : QtPrinter(
          std::make_unique<QPrinter>(printer, QPrinter::HighResolution),
          "Não foi possível imprimir na impressora \"" + Utf8(printer.printerName()) + "\".") {}

QtPrinter::QtPrinter(const std::filesystem::path& pdfFile)
    : QtPrinter(PdfPrinter(pdfFile),
                "Não foi possível gravar o arquivo \"" + Utf8(ToQString(pdfFile)) + "\".") {}

QtPrinter::QtPrinter(std::unique_ptr<QPrinter> printer, std::string failureMessage)
    : printer_(std::move(printer)), failureMessage_(std::move(failureMessage)) {
    // The job's title; a PDF print queue names its file after it.
    printer_->setDocName(QStringLiteral("Rolmena"));
    printer_->setCreator(QStringLiteral("Rolmena"));
}

QtPrinter::~QtPrinter() {
    if (painter_.isActive()) {
        printer_->abort();
        painter_.end();
    }
}

void QtPrinter::SetPaperSize(PaperSize size) {
    switch (size) {
        case PaperSize::A4:
            printer_->setPageSize(QPageSize(QPageSize::A4));
            break;
    }
}

void QtPrinter::ResetScale() {
    // Positions are always twips from the top left of the printable area here;
    // no other scale can have been set.
}

double QtPrinter::FromTwips(int twips) const {
    return twips * printer_->resolution() / kTwipsPerInch;
}

void QtPrinter::SetX(int twips) {
    x_ = FromTwips(twips);
}

void QtPrinter::SetY(int twips) {
    y_ = FromTwips(twips);
    if (!firstY_) {
        firstY_ = y_;
    }
}

void QtPrinter::SetFontName(std::string_view name) {
    const QString face = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (face != fontName_) {
        fontName_ = face;
        font_.reset();
    }
}

void QtPrinter::SetFontSize(double points) {
    if (points != fontPoints_) {
        fontPoints_ = points;
        font_.reset();
    }
}

void QtPrinter::SetBold(bool bold) {
    if (bold != bold_) {
        bold_ = bold;
        font_.reset();
    }
}

const std::shared_ptr<const QtPrinter::MeasuredFont>& QtPrinter::Font() {
    if (font_) {
        return font_;
    }
    for (const std::shared_ptr<const MeasuredFont>& made : fonts_) {
        if (made->name == fontName_ && made->points == fontPoints_ && made->bold == bold_) {
            font_ = made;
            return font_;
        }
    }
    const QFont font = CurrentFont();
    font_ = std::make_shared<const MeasuredFont>(
        MeasuredFont{fontName_, fontPoints_, bold_, font, QFontMetricsF(font, printer_.get())});
    fonts_.push_back(font_);
    return font_;
}

void QtPrinter::SetUnderline(bool underline) {
    underline_ = underline;
}

QFont QtPrinter::CurrentFont() const {
    QFont font;
    QStringList families;
    if (!fontName_.isEmpty()) {
        families.append(fontName_);
    }
    for (const Substitute& substitute : kSubstitutes) {
        if (fontName_.compare(QLatin1String(substitute.face), Qt::CaseInsensitive) == 0) {
            families.append(QString::fromLatin1(substitute.sameMetrics));
            // Without either face, any face of the same kind; for a typewriter
            // face that means fixed pitch, which keeps the columns.
            font.setStyleHint(substitute.hint);
            font.setFixedPitch(substitute.hint == QFont::TypeWriter);
        }
    }
    font.setFamilies(families);
    font.setPointSizeF(fontPoints_);
    font.setBold(bold_);
    return font;
}

void QtPrinter::BeginPainting() {
    if (painter_.isActive()) {
        return;
    }
    if (!painter_.begin(printer_.get())) {
        throw PrinterError(failureMessage_);
    }
}

double QtPrinter::Draw(const Piece& piece, double y) {
    const QFontMetricsF& metrics = piece.font->metrics;
    const double baseline = y + metrics.ascent();
    const double advance = metrics.horizontalAdvance(piece.text);
    if (painter_.font() != piece.font->font) {
        painter_.setFont(piece.font->font);
    }
    painter_.drawText(QPointF(piece.x, baseline), piece.text);
    if (piece.underline) {
        // Drawn here rather than by the font: a font's underline may stop at
        // the last letter, and a column heading's underline runs on under the
        // spaces after it.
        painter_.fillRect(
            QRectF(piece.x, baseline + metrics.underlinePos(), advance, metrics.lineWidth()),
            painter_.pen().color());
    }
    return advance;
}

void QtPrinter::NewPage() {
    printer_->newPage();
    y_ = firstY_.value_or(0);
    if (pageHeading_.pieces.empty()) {
        return;
    }
    for (const Piece& piece : pageHeading_.pieces) {
        Draw(piece, y_);
    }
    y_ += pageHeading_.spacing;
}

void QtPrinter::Print(std::string_view text) {
    BeginPainting();
    Piece piece{x_, Font(), underline_,
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))};
    // A line goes to the next page whole, so only its first text decides.
    if (line_.pieces.empty() && y_ + piece.font->metrics.height() > printer_->height()) {
        NewPage();
    }
    x_ += Draw(piece, y_);
    line_.pieces.push_back(std::move(piece));
}

void QtPrinter::EndLine() {
    line_.spacing = Font()->metrics.lineSpacing();
    y_ += line_.spacing;
    x_ = 0;
    lastLine_ = std::move(line_);
    line_ = Line{};
}

void QtPrinter::KeepLineAsPageHeading() {
    pageHeading_ = lastLine_;
}

void QtPrinter::EndDocument() {
    // A document with nothing printed still goes out, as one blank page.
    BeginPainting();
    const bool ended = painter_.end();
    if (!ended || printer_->printerState() == QPrinter::Error) {
        throw PrinterError(failureMessage_);
    }
}

std::unique_ptr<Printer> QtPrintDevices::DefaultPrinter() {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        return nullptr;
    }
    return std::make_unique<QtPrinter>(printer);
}

std::unique_ptr<Printer> QtPrintDevices::PdfFile(const std::filesystem::path& file) {
    return std::make_unique<QtPrinter>(file);
}

}  // namespace rolmena
