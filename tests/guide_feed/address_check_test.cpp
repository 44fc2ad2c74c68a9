/*
 * Tests GuideAddressCheck::FirstBytesProblem, which looks at the first bytes of a download
 * together with its content type. It returns an empty text for a guide, or one of two messages:
 * one for a web page, one for anything else.
 */
#include <gtest/gtest.h>

#include "feed_fixture.h"
#include "guide_feed/guide_download.h"

namespace rolmena {
namespace {

TEST(AddressCheckTest, TellsAGuideFromAWebPageByItsFirstBytes) {
    const QString webPage = QStringLiteral("o endereço mostra uma página da web, não um guia");
    const QString other = QStringLiteral("o que o endereço mostra não é um guia XMLTV");
    struct Case {
        QByteArray bytes;
        QByteArray contentType;
        QString problem;  // empty: a guide
    };
    // The bytes outweigh the content type. "<tv" under text/html is still a guide, and so are
    // bytes after three leading bytes and spaces. "<html>" inside an XML comment does not count,
    // but an html root after an XML declaration does. "<tvguide>" is not taken as "<tv", and empty
    // bytes give the second message.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
         "<!-- <html> no comentário -->\n<tv generator-info-name=\"x\">",
         "text/xml",
         {}},
        {"\xef\xbb\xbf  <tv>", {}, {}},
        {"<tv\n source-info-name=\"x\">", "text/html", {}},
        {"\x1f\x8b\x08\x00", "application/gzip", {}},
        {"<!DOCTYPE html>\n<html lang=\"pt\">", "text/html", webPage},
        {"<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">", {}, webPage},
        {"Entre com o número do seu quarto", "text/html; charset=utf-8", webPage},
        {"<tvguide>", {}, other},
        {"{\"canais\": []}", "application/json", other},
        {{}, {}, other},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.bytes.toStdString());
        EXPECT_EQ(GuideAddressCheck::FirstBytesProblem(test.bytes, test.contentType), test.problem);
    }
}

}  // namespace
}  // namespace rolmena
