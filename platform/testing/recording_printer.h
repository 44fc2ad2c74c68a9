#pragma once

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
    void EndDocument() override;

    const std::vector<std::string>& Operations() const { return operations_; }

  private:
    std::vector<std::string> operations_;
};

}  // namespace rolmena
