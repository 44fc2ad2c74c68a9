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

void RecordingPrinter::EndDocument() {
    operations_.push_back("EndDocument");
}

}  // namespace rolmena
