#include "platform/testing/recording_printer.h"

#include <sstream>

namespace rolmena {

namespace {

std::string OnOff(bool on) {
    return on ? "on" : "off";
}

}  // namespace

void RecordingPrinter::SetPaperSize(PaperSize size) {
    operations_.push_back("PaperSize " + std::to_string(static_cast<int>(size)));
}

void RecordingPrinter::ResetScale() {
    operations_.push_back("ResetScale");
}

void RecordingPrinter::SetX(int twips) {
    operations_.push_back("X " + std::to_string(twips));
}

void RecordingPrinter::SetY(int twips) {
    operations_.push_back("Y " + std::to_string(twips));
}

void RecordingPrinter::SetFontName(std::string_view name) {
    operations_.push_back("FontName " + std::string(name));
}

void RecordingPrinter::SetFontSize(double points) {
    std::ostringstream text;
    text << "FontSize " << points;
    operations_.push_back(text.str());
}

void RecordingPrinter::SetBold(bool bold) {
    operations_.push_back("Bold " + OnOff(bold));
}

void RecordingPrinter::SetUnderline(bool underline) {
    operations_.push_back("Underline " + OnOff(underline));
}

void RecordingPrinter::Print(std::string_view text) {
    operations_.push_back("Print [" + std::string(text) + "]");
}

void RecordingPrinter::EndLine() {
    operations_.push_back("EndLine");
}

void RecordingPrinter::KeepLineAsPageHeading() {
    operations_.push_back("KeepLineAsPageHeading");
}

void RecordingPrinter::EndDocument() {
    operations_.push_back("EndDocument");
}

namespace {

// Hands every operation to a recording printer that outlives it, and fails at
// the end of the document when told to.
class SharedRecordingPrinter : public Printer {
  public:
    SharedRecordingPrinter(std::shared_ptr<RecordingPrinter> target,
                           std::optional<std::string> failure)
        : target_(std::move(target)), failure_(std::move(failure)) {}

    void SetPaperSize(PaperSize size) override { target_->SetPaperSize(size); }
    void ResetScale() override { target_->ResetScale(); }
    void SetX(int twips) override { target_->SetX(twips); }
    void SetY(int twips) override { target_->SetY(twips); }
    void SetFontName(std::string_view name) override { target_->SetFontName(name); }
    void SetFontSize(double points) override { target_->SetFontSize(points); }
    void SetBold(bool bold) override { target_->SetBold(bold); }
    void SetUnderline(bool underline) override { target_->SetUnderline(underline); }
    void Print(std::string_view text) override { target_->Print(text); }
    void EndLine() override { target_->EndLine(); }
    void KeepLineAsPageHeading() override { target_->KeepLineAsPageHeading(); }
    void EndDocument() override {
        target_->EndDocument();
        if (failure_) {
            throw PrinterError(*failure_);
        }
    }

  private:
    std::shared_ptr<RecordingPrinter> target_;
    std::optional<std::string> failure_;
};

}  // namespace

std::unique_ptr<Printer> RecordingPrintDevices::Open(std::string destination) {
    auto recorder = std::make_shared<RecordingPrinter>();
    documents_.push_back({std::move(destination), recorder});
    return std::make_unique<SharedRecordingPrinter>(recorder, failure_);
}

std::unique_ptr<Printer> RecordingPrintDevices::DefaultPrinter() {
    if (!hasDefaultPrinter_) {
        return nullptr;
    }
    return Open("default");
}

std::unique_ptr<Printer> RecordingPrintDevices::PdfFile(const std::filesystem::path& file) {
    return Open(file.string());
}

}  // namespace rolmena
