#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace rolmena {

// A printer for tests: every operation is recorded as one readable line, so a
// test can compare a whole printed document with a list of expected lines:
//   "PaperSize 9", "ResetScale", "X 1500", "Y 500", "FontName Courier New",
//   "FontSize 14", "Bold on", "Underline off", "Print [text]", "EndLine",
//   "EndDocument".
class RecordingPrinter : public Printer {
  public:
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

    const std::vector<std::string>& Operations() const { return operations_; }

  private:
    std::vector<std::string> operations_;
};

// Print devices for tests. Every document goes to a RecordingPrinter that the
// test can read afterwards; a test can take the default printer away, or make
// every document fail when it is sent.
class RecordingPrintDevices : public PrintDevices {
  public:
    struct Document {
        std::string destination;  // "default", or the PDF file's path
        std::shared_ptr<RecordingPrinter> printer;
    };

    void SetHasDefaultPrinter(bool has) { hasDefaultPrinter_ = has; }
    // EndDocument throws PrinterError with this message from now on.
    void FailDocumentsWith(std::string message) { failure_ = std::move(message); }

    std::unique_ptr<Printer> DefaultPrinter() override;
    std::unique_ptr<Printer> PdfFile(const std::filesystem::path& file) override;

    const std::vector<Document>& Documents() const { return documents_; }

  private:
    std::unique_ptr<Printer> Open(std::string destination);

    bool hasDefaultPrinter_ = true;
    std::optional<std::string> failure_;
    std::vector<Document> documents_;
};

}  // namespace rolmena
